// Running a child program (yt-dlp, gpgv) hidden, with its arguments as a list (never through a
// shell), standard input closed, standard output collected and standard error kept for the log.
// The run blocks the calling thread: call it from a worker (see waitForTool in tool_wait.h for
// the UI thread). The child leads a process group of its own, so that stopping it also stops
// what it started (yt-dlp runs ffmpeg).
#pragma once

#include "net/cancel_token.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace youtube {

struct RunLimits {
    std::chrono::milliseconds time {60000};
    std::size_t maxOutput = 32u << 20;  // bytes of standard output
};

// The limits of each use of the tool.
inline constexpr RunLimits kSearchLimits {std::chrono::seconds(60)};
inline constexpr RunLimits kVersionLimits {std::chrono::seconds(10)};
inline constexpr RunLimits kDownloadLimits {std::chrono::minutes(15)};

enum class RunStatus {
    kFinished,      // the program exited by itself (any exit code)
    kNotStarted,    // no program, or it could not be started
    kTimedOut,      // killed at the time limit
    kTooMuchOutput, // killed when its output passed the limit
    kCancelled,     // killed because `cancel` was set
};

struct RunResult {
    RunStatus status = RunStatus::kNotStarted;
    int exitCode = -1;   // when finished; a crash gives -1
    std::string output;  // standard output; empty unless finished
    std::string errors;  // the start of standard error (64 KiB at most), for diagnostics
};

// Runs `program` with `arguments`. A set `cancel` (checked before the start and about every
// 100 ms) and a breach of a limit kill the child's process group; the result's output is then
// empty. At exit the thread owner sets the flag of every worker's run.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunLimits& limits, const net::CancelToken& cancel = {});

// runProgram on the yt-dlp path in use (copied under its lock); kNotStarted without one.
RunResult runTool(const std::vector<std::string>& arguments, const RunLimits& limits,
                  const net::CancelToken& cancel = {});

}  // namespace youtube
