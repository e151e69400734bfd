/*
 * Checks how the yt-dlp executable is located and vetted. findTool prefers the updated copy kept
 * in the portable folder's cache over one found on the given search path. findOnSearchPath scans
 * colon-separated folders for an executable file of the given name. checkTool classifies a path as
 * fine, missing, not executable or lacking its script interpreter. Every file is made inside the
 * fixture's temporary folder, which the fixture also sets as the portable folder.
 */
#include "youtube/tool_path.h"
#include "youtube_fixture.h"

#include <sys/stat.h>

namespace {

using youtube::ToolProblem;
using youtubetest::YouTubeTest;

// Writes a file under the temp folder, gives it mode 0755 so the lookups treat it as runnable, and
// returns its full path.
std::string executable(const testsupport::TempDir& dir, const std::string& name, const std::string& body) {
    const std::string p = dir.write(name, body);
    ::chmod(p.c_str(), 0755);
    return p;
}

TEST_F(YouTubeTest, TheUpdatedCopyWinsOverThePath) {
    const std::string onPath = executable(dir, "bin/yt-dlp", "#!/bin/sh\n");
    EXPECT_EQ(youtube::findTool(dir.file("bin")), onPath);
    const std::string updated = executable(dir, "cache/yt-dlp", "#!/bin/sh\n");
    EXPECT_EQ(youtube::findTool(dir.file("bin")), updated);
    EXPECT_EQ(youtube::toolCandidates(dir.file("bin")).front(), updated);
    // The updated copy is found even when the search path names a folder that does not exist.
    EXPECT_EQ(youtube::findTool(dir.file("nothing")), updated);
    ::chmod(updated.c_str(), 0644);  // not executable: skipped
    EXPECT_EQ(youtube::findTool(dir.file("bin")), onPath);
}

TEST_F(YouTubeTest, APathSearchTakesTheFirstFolderWithAnExecutableOfThatName) {
    const std::string first = executable(dir, "one/node", "#!/bin/sh\n");
    const std::string second = executable(dir, "two/node", "#!/bin/sh\n");
    dir.write("plain/node", "#!/bin/sh\n");  // not executable
    executable(dir, "folder/node/x", "");      // a folder of that name
    struct Case {
        std::string searchPath;
        std::string found;
    };
    // Empty entries from leading, doubled and trailing colons are ignored, and so are a
    // non-executable file and a folder named node. An empty search path finds nothing.
    const Case cases[] = {
        {dir.file("one") + ":" + dir.file("two"), first},
        {dir.file("two") + ":" + dir.file("one"), second},
        {"::" + dir.file("plain") + ":" + dir.file("folder") + "::" + dir.file("two") + ":", second},
        {dir.file("plain") + ":" + dir.file("missing"), ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(youtube::findOnSearchPath("node", c.searchPath), c.found) << c.searchPath;
}

TEST_F(YouTubeTest, TheToolCheckNamesWhatIsMissing) {
    const std::string env = executable(dir, "a/yt-dlp", "#!/usr/bin/env python3\n");
    const std::string direct = executable(dir, "b/yt-dlp", "#!/nonexistent/python3 -u\n");
    const std::string binary = executable(dir, "c/yt-dlp", "\x7F" "ELF");
    const std::string plain = dir.write("d/yt-dlp", "#!/bin/sh\n");
    executable(dir, "py/python3", "#!/bin/sh\n");
    struct Case {
        std::string path;
        std::string searchPath;
        ToolProblem problem;
        const char* interpreter;
    };
    // A #!/usr/bin/env line names its interpreter by bare name, which is looked up on the search
    // path. A direct #! line names an absolute path that must exist. A file without #!, such as
    // the ELF header, needs no interpreter, and a missing or empty path gives kMissing.
    const Case cases[] = {
        {env, dir.file("py"), ToolProblem::kNone, ""},
        {env, dir.file("empty"), ToolProblem::kNoInterpreter, "python3"},
        {direct, "", ToolProblem::kNoInterpreter, "/nonexistent/python3"},
        {binary, "", ToolProblem::kNone, ""},
        {plain, "", ToolProblem::kNotExecutable, ""},
        {dir.file("e/yt-dlp"), "", ToolProblem::kMissing, ""},
        {"", "", ToolProblem::kMissing, ""},
    };
    for (const Case& c : cases) {
        const youtube::ToolCheck check = youtube::checkTool(c.path, c.searchPath);
        EXPECT_EQ(check.problem, c.problem) << c.path;
        EXPECT_EQ(check.interpreter, c.interpreter) << c.path;
    }
}

}  // namespace
