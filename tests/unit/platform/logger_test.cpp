/*
 * Tests for the logger's file output, driven through free functions under `logger`. Each line must
 * read as a bracketed time stamp, a bracketed tag and the message, ending in CR LF. Start and stop
 * add INIT and EXIT lines, and control characters in a message are escaped. A file of
 * `kRotateBytes` or more is moved to ".old" at start, and formatted messages are cut. Each line is
 * written to whatever file the path names at that moment.
 */
#include "platform/logger.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using testsupport::readFile;
using testsupport::TempDir;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    // The logger is global state reached through free functions, so stopping it here keeps one
    // test's lines out of the next test's file even when an assertion ended the test early.
    void TearDown() override { logger::stop(); }
    // A fresh temporary folder for each test, so log files and ".old" backups from one test never
    // meet another.
    TempDir dir;
};

TEST_F(LoggerTest, LinesHaveStampTagAndCrLf) {
    const std::string file = dir.file("vireon.log");
    logger::startAt(file);
    // The message holds a UTF-8 "é"; the expected list shows it passes through unescaped.
    logger::log("MPV", "caf\xc3\xa9 loaded");
    logger::stop();
    // Logged after stop, so it must appear nowhere; the expected list ends with the EXIT line.
    logger::log("MPV", "after stop");
    const std::string text = readFile(file);
    // Captures the tag (word characters) and the message (up to CR or LF), and demands CR LF after
    // it. sregex_iterator skips text that does not match, so a malformed line simply goes missing
    // from `seen` and the equality below fails.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(\w+)\] ([^\r\n]*)\r\n)");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        seen.push_back((*it)[1].str() + ":" + (*it)[2].str());
    EXPECT_EQ(seen, (std::vector<std::string>{"INIT:Vireon logger started", "MPV:caf\xc3\xa9 loaded",
                                              "EXIT:Vireon logger stopped"}));
}

// A text from outside (here a server's reason phrase with bare CRs, a LF, an escape sequence
// and a line separator) can neither start a line of its own nor pass for another entry.
TEST_F(LoggerTest, ControlCharactersInAMessageStayOnItsLine) {
    const std::string file = dir.file("vireon.log");
    logger::startAt(file);
    logger::log("FFMPEG", "HTTP error 502 Bad\r[2026-01-01 00:00:00] [EXIT] Vireon logger stopped\rGateway");
    logger::logFormat("TAGS", "%s", "one\ntwo\x1B[2K\xE2\x80\xA8three");
    logger::stop();
    const std::string text = readFile(file);
    // Without a final CR LF the split loop below would silently drop a trailing partial line.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> entries;  // each line without its time stamp
    // Splits on CR LF only, so a bare CR or LF left in a message would stay inside a line and be
    // caught by the check that follows.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        // The first "] [" is the end of the stamp. The FFMPEG message also contains "] [", but
        // `find` returns the earlier one, so "[2026-...] [INIT] x" becomes "[INIT] x".
        entries.push_back(line.substr(line.find("] [") + 2));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "[INIT] Vireon logger started",
                           "[FFMPEG] HTTP error 502 Bad\\r[2026-01-01 00:00:00] [EXIT] Vireon logger stopped\\rGateway",
                           "[TAGS] one\\ntwo\\x1B[2K\\u2028three",
                           "[EXIT] Vireon logger stopped"}));
}

TEST_F(LoggerTest, RotatesAtOneMebibyteReplacingOldBackup) {
    // Exactly `kRotateBytes` bytes: the smallest size that must rotate.
    const std::string file = dir.write("vireon.log", std::string(logger::kRotateBytes, 'x'));
    dir.write("vireon.log.old", "previous backup");
    logger::startAt(file);
    // The backup now holds the whole previous log, so the old "previous backup" content was
    // replaced, not appended to.
    EXPECT_EQ(std::filesystem::file_size(file + ".old"), static_cast<std::uintmax_t>(logger::kRotateBytes));
    const std::string fresh = readFile(file);
    // The fresh file starts with a stamp's "[", not with leftover 'x' bytes.
    EXPECT_EQ(fresh.rfind("[", 0), 0u);
    EXPECT_NE(fresh.find("[INIT] Vireon logger started\r\n"), std::string::npos);
}

TEST_F(LoggerTest, FileJustBelowLimitIsNotRotated) {
    // One byte under the limit, so no backup may appear.
    const std::string file = dir.write("vireon.log", std::string(logger::kRotateBytes - 1, 'x'));
    logger::startAt(file);
    EXPECT_FALSE(std::filesystem::exists(file + ".old"));
}

TEST_F(LoggerTest, FormattedMessageIsCutTo2047Bytes) {
    const std::string file = dir.file("vireon.log");
    logger::startAt(file);
    const std::string big(5000, 'a');
    logger::logFormat("T", "%s", big.c_str());
    const std::string text = readFile(file);
    // The message starts after the four characters "[T] " and runs up to CR LF; 5000 bytes in must
    // give 2047 out.
    const auto start = text.find("[T] ") + 4;
    const auto end = text.find("\r\n", start);
    EXPECT_EQ(end - start, 2047u);
}

// The file stays open between lines, yet a line always goes to the file the path names at
// that moment: after another instance rotated the log, or the log was deleted or replaced.
TEST_F(LoggerTest, EachLineGoesToTheFileThePathNamesNow) {
    struct Case {
        const char* name;
        void (*change)(const TempDir& dir, const std::string& file);
        // An empty `left` always matches the prefix check, since every string starts with "".
        const char* left;  // what the path holds before the second line
    };
    const Case cases[] = {
        {"rotated by another instance",
         [](const TempDir&, const std::string& f) { std::filesystem::rename(f, f + ".old"); }, ""},
        {"deleted", [](const TempDir&, const std::string& f) { std::filesystem::remove(f); }, ""},
        {"replaced",
         [](const TempDir& d, const std::string& f) { std::filesystem::rename(d.write("new.log", "other\r\n"), f); },
         "other\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder per case, so a ".old" left by the rotation case cannot affect the
        // later cases.
        TempDir here;
        const std::string file = here.file("vireon.log");
        logger::startAt(file);
        logger::log("A", "before");
        // The change happens while the logger still has the file open from the first line.
        c.change(here, file);
        logger::log("B", "after");
        logger::stop();
        const std::string text = readFile(file);
        // rfind at position 0 is a prefix test: the path must still begin with what the change
        // left there.
        EXPECT_EQ(text.rfind(c.left, 0), 0u) << text;
        EXPECT_NE(text.find("[B] after\r\n"), std::string::npos) << text;
        // "before" went to the rotated, deleted or replaced file, so it must not be in what the
        // path names now.
        EXPECT_EQ(text.find("[A] before"), std::string::npos) << text;
        if (std::filesystem::exists(file + ".old")) {
            // In the rotated case, the second line must not have followed the still-open handle
            // into the backup.
            EXPECT_EQ(readFile(file + ".old").find("[B] after"), std::string::npos);
        }
    }
}

TEST_F(LoggerTest, UnwritableFolderIsSilent) {
    // The folder does not exist, so nothing can be written. Start and log must simply return;
    // `SUCCEED` only records that the test got this far.
    logger::startAt("/nonexistent-folder/vireon.log");
    logger::log("X", "lost");
    SUCCEED();
}

}  // namespace
