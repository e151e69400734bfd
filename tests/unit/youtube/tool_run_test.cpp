/*
 * Exercises the process runner that launches yt-dlp and other programs. It covers runTool with
 * time and output limits and a cancel token, runProgram for arbitrary paths, and worker threads
 * started through startWorker. The fake tool reads FAKE_YTDLP_MODE to hang, fail, print garbage or
 * flood its output. It writes a child's pid to the file named by FAKE_YTDLP_CHILD_PID and logs
 * each argv as a JSON list, which runs() reads back, so arguments are checked as the process
 * received them. Cancelling a run and stopping the threads must also kill the processes the tool
 * started.
 */
#include "youtube/tool_arguments.h"
#include "youtube/tool_run.h"
#include "youtube/workers.h"
#include "youtube_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using youtube::RunStatus;
using youtubetest::YouTubeTest;

// Signal 0 only probes: kill succeeds while the pid exists, zombies included, which is why the
// callers also read the process state from /proc.
bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST_F(YouTubeTest, HostileRunsEndWithTheirStatusAndNoOutput) {
    struct Case {
        const char* mode;
        youtube::RunLimits limits;
        RunStatus status;
        bool output;
        int exitCode;
    };
    // Only runs that end on their own keep their output and exit code; a timeout or an output cap
    // discards what was read and reports -1. The huge case gets 60 s, so the size limit stops it
    // rather than the clock.
    const Case cases[] = {
        {"", {5s}, RunStatus::kFinished, true, 0},
        {"exit1", {5s}, RunStatus::kFinished, true, 1},
        {"garbage", {5s}, RunStatus::kFinished, true, 0},
        {"hang", {1s}, RunStatus::kTimedOut, false, -1},
        {"huge", {60s}, RunStatus::kTooMuchOutput, false, -1},
    };
    for (const Case& c : cases) {
        ::setenv("FAKE_YTDLP_MODE", c.mode, 1);
        const auto run = youtube::runTool(youtube::searchArguments("q", 3), c.limits);
        EXPECT_EQ(run.status, c.status) << c.mode;
        EXPECT_EQ(!run.output.empty(), c.output) << c.mode;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.mode;
    }
}

// A thread cancels after 1.5 s while the tool hangs under a 60 s limit. The run must end as
// kCancelled in well under 30 s, and the child whose pid the fake tool recorded must be gone or a
// zombie.
TEST_F(YouTubeTest, AKillReachesWhatTheToolStarted) {
    ::setenv("FAKE_YTDLP_MODE", "hang", 1);
    ::setenv("FAKE_YTDLP_CHILD_PID", dir.file("child.pid").c_str(), 1);
    const net::CancelToken cancel;
    std::thread stopper([&] {
        std::this_thread::sleep_for(1500ms);
        cancel.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto run = youtube::runTool(youtube::searchArguments("q", 3), {60s}, cancel);
    stopper.join();
    EXPECT_EQ(run.status, RunStatus::kCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    const pid_t child = std::stoi(testsupport::readFile(dir.file("child.pid")));
    // The grandchild was killed with the group; give the kernel a moment to deliver it.
    for (int i = 0; i < 50 && processAlive(child); ++i) std::this_thread::sleep_for(100ms);
    // A killed child of a killed parent is reaped by init; until then it is a zombie, which
    // kill(0) still finds, so read its state.
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(child) + "/stat");
    // An empty read means /proc no longer lists the pid; ") Z" is the zombie state that follows
    // the command name in parentheses.
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << stat;
}

// runProgram checks before launching. An empty path, a missing file, a file without execute
// permission and a script whose interpreter does not exist all give kNotStarted with no output.
TEST_F(YouTubeTest, ProgramsThatCannotRunAreNotStarted) {
    const std::string plain = dir.write("plain", "#!/bin/sh\necho hi\n");
    const std::string noInterpreter = dir.write("script", "#!/nonexistent/python9\nprint(1)\n");
    ::chmod(noInterpreter.c_str(), 0755);
    for (const std::string& program : {std::string(), dir.file("missing"), plain, noInterpreter}) {
        const auto run = youtube::runProgram(program, {"--version"}, youtube::kVersionLimits);
        EXPECT_EQ(run.status, RunStatus::kNotStarted) << program;
        EXPECT_TRUE(run.output.empty());
    }
    youtube::setToolPath("");
    EXPECT_EQ(youtube::runTool({"--version"}, youtube::kVersionLimits).status, RunStatus::kNotStarted);
}

// Closing while a background page is loading: the thread owner's exit kills the tool's run
// (and what it started) well within its wait, and no worker starts afterwards.
TEST_F(YouTubeTest, ExitStopsAWorkersRunAndStartsNoMoreWorkers) {
    ::setenv("FAKE_YTDLP_MODE", "hang", 1);
    ::setenv("FAKE_YTDLP_CHILD_PID", dir.file("child.pid").c_str(), 1);
    // The status is held in a shared atomic so the worker can store it from its own thread and the
    // test can still read it after the worker ends.
    auto status = std::make_shared<std::atomic<RunStatus>>(RunStatus::kNotStarted);
    ASSERT_TRUE(youtube::startWorker([status](const net::CancelToken& stop) {
        *status = youtube::runTool(youtube::searchArguments("q", 50), {60s}, stop).status;
    }));
    // Waits up to 300 × 20 ms = 6 s for the fake tool to write its child's pid, so stopAll is
    // tested only against a run that is really under way.
    for (int i = 0; i < 300 && testsupport::readFile(dir.file("child.pid")).empty(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(testsupport::readFile(dir.file("child.pid")).empty()) << "the tool never started";

    const int leftBefore = threads::leftBehind();
    // stopAll returns how many threads are left behind. Equality with the count taken before shows
    // that this worker ended within the wait and added nothing.
    EXPECT_EQ(threads::stopAll(), leftBefore) << "the worker ended within the owner's wait";
    EXPECT_EQ(threads::running(), 0);
    EXPECT_EQ(status->load(), RunStatus::kCancelled);
    const pid_t child = std::stoi(testsupport::readFile(dir.file("child.pid")));
    for (int i = 0; i < 50 && processAlive(child); ++i) std::this_thread::sleep_for(100ms);
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(child) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << stat;

    bool ran = false;
    // After stopAll, startWorker refuses new work and never calls the function; the fixture's
    // TearDown reopens threads for the next test.
    EXPECT_FALSE(youtube::startWorker([&ran](const net::CancelToken&) { ran = true; }));
    EXPECT_FALSE(ran);
    // A run whose flag is already set starts nothing.
    const net::CancelToken stopped;
    stopped.cancel();
    // Comparing the argv log length before and after shows that no process was launched.
    const std::size_t runsBefore = runs().size();
    EXPECT_EQ(youtube::runTool({"--version"}, {60s}, stopped).status, RunStatus::kCancelled);
    EXPECT_EQ(runs().size(), runsBefore);
}

// The tool gets each value as one argument, whatever it holds: nothing goes through a shell.
TEST_F(YouTubeTest, EachUseGivesTheToolItsExactArguments) {
    // The folder name holds a space and a percent sign, to show how paths are escaped in the -o
    // output template.
    const std::string folder = dir.file("cache 100%");
    struct Case {
        youtube::Arguments args;
        const char* argv;
    };
    // The search text loses double quotes, &, <, >, %, | and ^ but keeps every other character. It
    // is passed as one argument behind the ytsearchN: prefix, where N is the requested count.
    const Case cases[] = {
        {youtube::versionArguments(), R"(["--version"])"},
        {youtube::searchArguments("a\"b & c; $(touch x) `y` <z> 50%|^", 50),
         R"(["--flat-playlist", "--dump-json", "ytsearch50:ab  c; $(touch x) `y` z 50"])"},
        {youtube::playlistArguments("PL1"),
         R"(["--flat-playlist", "--dump-json", "https://www.youtube.com/playlist?list=PL1"])"},
    };
    for (const Case& c : cases) {
        youtube::runTool(c.args, {10s});
        ASSERT_FALSE(runs().empty());
        EXPECT_EQ(runs().back(), c.argv);
    }
    // In the output template, each % in the folder and file name is doubled (cache 100% becomes
    // cache 100%%), so only %(ext)s is left for the tool to expand.
    const std::string escaped = dir.path() + "/cache 100%%";
    EXPECT_EQ(youtube::downloadArguments(youtube::DownloadUse::kCache, folder, "yt-abc", "abc"),
              (youtube::Arguments {"-f", "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140", "--no-playlist", "--no-progress",
                                   "--no-warnings", "--quiet", "--embed-chapters", "-o", escaped + "/yt-abc.%(ext)s",
                                   "https://www.youtube.com/watch?v=abc"}));
    const auto refresh = youtube::downloadArguments(youtube::DownloadUse::kCacheRefresh, folder, "yt-abc.refresh", "abc");
    // Skipping the first six arguments, the refresh use puts --no-overwrites after
    // --embed-chapters, and the download button puts it before.
    EXPECT_EQ(std::vector<std::string>(refresh.begin() + 6, refresh.end()),
              (youtube::Arguments {"--embed-chapters", "--no-overwrites", "-o", escaped + "/yt-abc.refresh.%(ext)s",
                                   "https://www.youtube.com/watch?v=abc"}));
    const auto button = youtube::downloadArguments(youtube::DownloadUse::kDownloadButton, folder, "50% off", "abc");
    EXPECT_EQ(std::vector<std::string>(button.begin() + 6, button.end()),
              (youtube::Arguments {"--no-overwrites", "--embed-chapters", "-o", escaped + "/50%% off.%(ext)s",
                                   "https://www.youtube.com/watch?v=abc"}));
}

}  // namespace
