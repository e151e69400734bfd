/*
 * Runs an external program and captures its output, under a time limit, an output cap and a cancel
 * token. runProgram starts the child in its own process group with standard input from the null
 * device. It then polls every 100 ms, gathering stdout and at most 64 KiB of stderr. On cancel,
 * deadline or too much output it kills the whole group. runTool is runProgram on the path in use
 * at the moment of the call.
 */
#include "youtube/tool_run.h"

#include "platform/logger.h"
#include "platform/text_clean.h"
#include "youtube/tool_path.h"

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace youtube {
namespace {

constexpr int kPollMs = 100;
constexpr int kStartMs = 10000;
constexpr std::size_t kMaxErrors = 64u << 10;

void killGroup(QProcess& process) {
    // Only while the child has not been reaped: its id (and its group's) cannot be reused yet.
    const qint64 pid = process.processId();
    // The negative id signals the whole group, so helpers the tool started die too; the child's
    // setpgid made its id the group id.
    if (pid > 0 && process.state() != QProcess::NotRunning) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    // The bounded wait lets the child be reaped before the QProcess is destroyed.
    process.waitForFinished(5000);
}

void keepErrors(QProcess& process, std::string& errors) {
    const QByteArray more = process.readAllStandardError();
    // Only the part that fits under the cap is appended; the rest is still read, so the pipe keeps
    // draining.
    if (errors.size() < kMaxErrors) errors.append(more.constData(), std::min<std::size_t>(more.size(), kMaxErrors - errors.size()));
}

const char* statusWord(RunStatus s) {
    switch (s) {
    case RunStatus::kFinished: return "finished";
    case RunStatus::kNotStarted: return "not started";
    case RunStatus::kTimedOut: return "killed at its time limit";
    case RunStatus::kTooMuchOutput: return "killed for too much output";
    case RunStatus::kCancelled: return "cancelled";
    }
    return "";
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments, const RunLimits& limits,
                     const net::CancelToken& cancel) {
    RunResult result;
    // A token cancelled before the start reports kCancelled; an empty program returns the default
    // result.
    if (cancel.cancelled()) result.status = RunStatus::kCancelled;
    if (program.empty() || cancel.cancelled()) return result;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);

    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before exec: setpgid(0, 0) makes it the leader of a new group, which
    // killGroup can then reach.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartMs)) {
        logger::log("YT", "Could not start " + textclean::visibleControls(program) + ": " +
                              process.errorString().toStdString());
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    QByteArray output;
    RunStatus status = RunStatus::kFinished;
    for (;;) {
        if (cancel.cancelled()) status = RunStatus::kCancelled;
        else if (std::chrono::steady_clock::now() >= deadline) status = RunStatus::kTimedOut;
        if (status != RunStatus::kFinished) break;
        // The wait returns on data or after 100 ms, so cancel and the deadline are noticed within
        // about one poll.
        process.waitForReadyRead(kPollMs);
        output += process.readAllStandardOutput();
        keepErrors(process, result.errors);
        if (static_cast<std::size_t>(output.size()) > limits.maxOutput) {
            status = RunStatus::kTooMuchOutput;
            break;
        }
        // After the exit, one more read collects whatever arrived since the last read.
        if (process.state() == QProcess::NotRunning) {
            output += process.readAllStandardOutput();
            keepErrors(process, result.errors);
            break;
        }
    }
    result.status = status;
    if (status != RunStatus::kFinished) {
        killGroup(process);
        logger::log("YT", textclean::visibleControls(program) + " " + statusWord(status));
        return result;
    }
    // That final read can push the output past the cap, which the loop did not check, so the limit
    // is tested again here.
    if (static_cast<std::size_t>(output.size()) > limits.maxOutput) {
        result.status = RunStatus::kTooMuchOutput;
        return result;
    }
    // exitCode is only meaningful for a normal exit, so a crash reports -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output.assign(output.constData(), static_cast<std::size_t>(output.size()));
    return result;
}

RunResult runTool(const std::vector<std::string>& arguments, const RunLimits& limits, const net::CancelToken& cancel) {
    return runProgram(toolPath(), arguments, limits, cancel);
}

}  // namespace youtube
