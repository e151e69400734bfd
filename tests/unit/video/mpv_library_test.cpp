/*
 * Tests video::loadMpvLibrary by preparing a lib folder in a temp directory, loading with the log
 * running, and checking the handle, the error text, the resolved api pointers and the "[MPV]" log
 * lines against a LoadCase. The folder is left empty, given a copy of the stub library
 * (VIREON_MPV_STUB), or given a symlink to the system's libmpv. mpvLines pulls the text of each
 * logged MPV line, and lineMatches compares it with the expected line after "{lib}" is filled in.
 * The logger is started just before the load and stopped just after, so the file read back holds
 * only this call's lines.
 */
#include "video/mpv_library.h"

#include "platform/logger.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

using testsupport::TempDir;

// The text of every "MPV" line of the log, in order.
std::vector<std::string> mpvLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    const std::string mark = "] [MPV] ";
    for (std::string line; std::getline(in, line);) {
        // A trailing carriage return is dropped, so a CRLF log compares the same as an LF one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto at = line.find(mark);
        // Only the text after the mark is kept, so whatever the logger writes before it never
        // enters the comparison; for example "... ] [MPV] Trying dlopen: x" gives "Trying dlopen:
        // x".
        if (at != std::string::npos) out.push_back(line.substr(at + mark.size()));
    }
    return out;
}

// How the lib folder is prepared before the load: left empty, given the stub that lacks one
// export, or given the real library.
enum class LibFolder { kEmpty, kStubLackingExport, kRealLibrary };

// `what` names the case and becomes the test name, `name` is the file name asked for, and
// `available` says whether a handle is expected.
struct LoadCase {
    const char* what;
    LibFolder folder;
    const char* name;
    bool available;
    // Lines expected in this order; "{lib}" stands for the lib folder, a trailing '*' for any rest.
    std::vector<std::string> lines;
};

// gtest uses this overload to print a failing parameter by its description instead of the struct's
// raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

bool lineMatches(const std::string& expected, const std::string& actual) {
    // A trailing '*' turns the check into a prefix match on the first size-1 characters; for
    // example "  -> failed: *" accepts "  -> failed: anything". An actual line shorter than that
    // prefix compares unequal and fails.
    if (!expected.empty() && expected.back() == '*')
        return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
    return expected == actual;
}

class MpvLoaderTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MpvLoaderTest, LogsEveryStepAndDecidesAvailability) {
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string lib = dir.path() + "/lib";
    std::filesystem::create_directories(lib);
    if (c.folder == LibFolder::kStubLackingExport)
        std::filesystem::copy_file(VIREON_MPV_STUB, lib + "/" + c.name);
    if (c.folder == LibFolder::kRealLibrary)
        std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/libmpv.so.2", lib + "/" + c.name);

    logger::startAt(dir.file("vireon.log"));
    const video::MpvLoad load = video::loadMpvLibrary(lib, c.name);
    logger::stop();

    // The handle alone decides availability; the error text is printed on a mismatch to show why.
    EXPECT_EQ(load.handle != nullptr, c.available) << load.lastLoadError;
    if (c.available) {
        EXPECT_TRUE(load.lastLoadError.empty());
        EXPECT_NE(load.api.renderFree, nullptr);
        EXPECT_NE(load.api.create, nullptr);
    } else {
        EXPECT_FALSE(load.lastLoadError.empty());
        EXPECT_EQ(load.api.create, nullptr);
    }
    const std::vector<std::string> lines = mpvLines(testsupport::readFile(dir.file("vireon.log")));
    // ASSERT rather than EXPECT, so the loop below never indexes past either vector; the whole log
    // is printed to show what was written.
    ASSERT_EQ(lines.size(), c.lines.size()) << testsupport::readFile(dir.file("vireon.log"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = c.lines[i];
        // Only the first "{lib}" in a line is replaced; 5 is its length.
        if (const auto at = expected.find("{lib}"); at != std::string::npos) expected.replace(at, 5, lib);
        EXPECT_TRUE(lineMatches(expected, lines[i])) << "line " << i << ": " << lines[i] << "\nexpected: " << expected;
    }
    if (c.folder == LibFolder::kStubLackingExport) {
        // Refused and closed: it is no longer in the process.
        const std::string path = lib + "/" + c.name;
        // With RTLD_NOLOAD, dlopen returns null unless the library is already loaded, so null
        // shows that the loader closed the stub after refusing it.
        EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        EXPECT_NE(load.lastLoadError.find("mpv_command_async"), std::string::npos) << load.lastLoadError;
    }
}

// The first case finds no file in the folder and only succeeds through the bare-name fallback. The
// last case fails both attempts and ends with the summary line.
INSTANTIATE_TEST_SUITE_P(
    Folders, MpvLoaderTest,
    ::testing::Values(
        LoadCase {"only on the system path", LibFolder::kEmpty, "libmpv.so.2", true,
                  {"Trying dlopen: {lib}/libmpv.so.2", "  -> file not present at this path",
                   "Trying dlopen (bare): libmpv.so.2", "  -> loaded OK", "Library loaded, resolving exports..."}},
        LoadCase {"a library lacking one export", LibFolder::kStubLackingExport, "libmpv.so.2", false,
                  {"Trying dlopen: {lib}/libmpv.so.2", "  -> loaded OK", "Library loaded, resolving exports...",
                   "dlsym(\"mpv_command_async\") failed: *"}},
        LoadCase {"the real library in the lib folder", LibFolder::kRealLibrary, "libmpv.so.2", true,
                  {"Trying dlopen: {lib}/libmpv.so.2", "  -> loaded OK", "Library loaded, resolving exports..."}},
        LoadCase {"nowhere at all", LibFolder::kEmpty, "libmpv-absent.so.2", false,
                  {"Trying dlopen: {lib}/libmpv-absent.so.2", "  -> file not present at this path",
                   "Trying dlopen (bare): libmpv-absent.so.2", "  -> failed: *",
                   "All load attempts failed. Last error: dlopen(\"libmpv-absent.so.2\") failed: *"}}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
