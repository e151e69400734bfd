// Where the yt-dlp tool lives. The path in use is shared between the UI thread and workers
// (the self-update replaces it): every reader takes a copy under its lock before a run.
#pragma once

#include <string>
#include <vector>

namespace youtube {

// The places looked at, first hit wins: the self-updated copy (cacheDir()/yt-dlp), the
// program's lib/yt-dlp, the copy beside the program, then "yt-dlp" on `searchPath` (a
// PATH-style list of folders).
std::vector<std::string> toolCandidates(const std::string& searchPath);
// The first candidate that is a regular file and executable; empty when none is.
std::string findTool(const std::string& searchPath);

// The environment's PATH (empty when unset).
std::string environmentSearchPath();
// `name` in the first folder of `searchPath` (a PATH-style list) that holds it as an
// executable regular file; empty when none does.
std::string findOnSearchPath(const std::string& name, const std::string& searchPath);

// Sets the path in use from findTool() over the environment's PATH (called once at start,
// after the settings are read; the settings' YtdlpPath follows it).
void resolveToolPath();
std::string toolPath();
// UI thread only (it keeps the settings' YtdlpPath in step).
void setToolPath(const std::string& path);

// Why the tool at a path cannot run: missing, not executable, or a script whose interpreter
// (its "#!" line; "env NAME" is looked up on the search path) is missing.
enum class ToolProblem { kNone, kMissing, kNotExecutable, kNoInterpreter };
struct ToolCheck {
    ToolProblem problem = ToolProblem::kNone;
    std::string interpreter;  // the program a script names, for kNoInterpreter
};
ToolCheck checkTool(const std::string& path, const std::string& searchPath);
// checkTool of the path in use, over the environment's PATH.
ToolCheck checkToolInUse();
// The path in use is set, exists, is executable and has its interpreter.
bool isToolAvailable();

// The self-updated copy's path: cacheDir() + "/yt-dlp".
std::string updatedToolPath();

}  // namespace youtube
