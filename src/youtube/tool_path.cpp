/*
 * Locates the yt-dlp executable and judges whether it can run. findTool takes the first executable
 * regular file among toolCandidates, in their order, and resolveToolPath stores that as the path
 * in use. toolPath and setToolPath guard the stored path with a mutex, and setToolPath also copies
 * it into the settings. checkTool tests that the file exists, that it can be executed and, for a
 * "#!" script, that its interpreter can be found.
 */
#include "youtube/tool_path.h"

#include "platform/paths.h"
#include "storage/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace youtube {
namespace {

namespace fs = std::filesystem;

std::mutex pathLock;
std::string current;

bool isExecutableFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps filesystem errors from throwing; access() then checks the
    // execute permission.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The interpreter a script names on its "#!" line ("/usr/bin/env python3" names python3 on
// the search path), or empty for a file that is no script.
std::string interpreterOf(const std::string& path, const std::string& searchPath, bool& missing) {
    missing = false;
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    // A file shorter than two bytes or without "#!" is no script: the result is empty and missing
    // stays false.
    if (!in.read(head, 2) || head[0] != '#' || head[1] != '!') return {};
    std::string line;
    std::getline(in, line);
    // Only the first 256 characters are parsed, which bounds the work done on a huge first line.
    if (line.size() > 256) line.resize(256);
    std::istringstream words(line);
    std::string program, argument;
    words >> program >> argument;
    std::string found = program;
    // Example: "#!/usr/bin/env python3" gives program "/usr/bin/env" and argument "python3"; found
    // becomes the search-path hit for python3, and "python3" is returned. With
    // "#!/usr/bin/python3", that path itself is checked.
    if (fs::path(program).filename() == "env" && !argument.empty()) {
        found = findOnSearchPath(argument, searchPath);
        program = argument;
    }
    missing = found.empty() || !isExecutableFile(found);
    return program;
}

}  // namespace

std::string environmentSearchPath() {
    const char* p = std::getenv("PATH");
    return p ? p : "";
}

std::string findOnSearchPath(const std::string& name, const std::string& searchPath) {
    std::stringstream folders(searchPath);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Empty entries ("a::b", or a leading or trailing ':') are skipped instead of standing for
        // the current folder.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::string updatedToolPath() { return paths::cacheDir() + "/yt-dlp"; }

std::vector<std::string> toolCandidates(const std::string& searchPath) {
    const std::string exe = paths::executableDir();
    std::vector<std::string> out {updatedToolPath(), exe + "/lib/yt-dlp", exe + "/yt-dlp"};
    const std::string onPath = findOnSearchPath("yt-dlp", searchPath);
    if (!onPath.empty()) out.push_back(onPath);
    return out;
}

std::string findTool(const std::string& searchPath) {
    for (const std::string& candidate : toolCandidates(searchPath))
        if (isExecutableFile(candidate)) return candidate;
    return {};
}

void resolveToolPath() {
    setToolPath(findTool(environmentSearchPath()));
}

std::string toolPath() {
    std::lock_guard<std::mutex> g(pathLock);
    return current;
}

void setToolPath(const std::string& path) {
    {
        std::lock_guard<std::mutex> g(pathLock);
        current = path;
    }
    storage::settings().youTube.ytdlpPath = path;
}

ToolCheck checkTool(const std::string& path, const std::string& searchPath) {
    std::error_code ec;
    // The test is exists() rather than is_regular_file(), so a folder at the path is reported as
    // not executable, not as missing.
    if (path.empty() || !fs::exists(path, ec)) return {ToolProblem::kMissing, {}};
    if (!isExecutableFile(path)) return {ToolProblem::kNotExecutable, {}};
    bool missing = false;
    std::string interpreter = interpreterOf(path, searchPath, missing);
    if (missing) return {ToolProblem::kNoInterpreter, std::move(interpreter)};
    return {};
}

ToolCheck checkToolInUse() { return checkTool(toolPath(), environmentSearchPath()); }

bool isToolAvailable() { return checkToolInUse().problem == ToolProblem::kNone; }

}  // namespace youtube
