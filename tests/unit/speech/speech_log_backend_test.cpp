/*
 * Tests SpeechLogBackend, which appends one line per utterance to a file: a millisecond stamp, i
 * or - for whether the utterance interrupts, and the text, separated by tabs. It checks the line
 * format, that each line is on disk while the backend is still open, and that a file that cannot
 * be written is ignored quietly.
 */
#include "platform/speech_log_backend.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using speech::SpeechLogBackend;

TEST(SpeechLogBackend, LineFormat) {
    const struct {
        long long ms;
        bool interrupt;
        std::string text;
        std::string line;
    } cases[] = {
        {0, false, "Paused", "0\t-\tPaused"},
        {1234, true, "Volume 98%", "1234\ti\tVolume 98%"},
        {7, false, "", "7\t-\t"},
        {42, true, "two\nlines\r\nhere", "42\ti\ttwo lines  here"},
        {5, false, "tab\tkept, caf\xC3\xA9", "5\t-\ttab\tkept, caf\xC3\xA9"},
    };
    // Each line-break character becomes its own space, so \r\n gives two spaces, while tabs and
    // UTF-8 inside the text are kept.
    for (const auto& c : cases)
        EXPECT_EQ(SpeechLogBackend::formatLine(c.ms, c.interrupt, c.text), c.line);
}

TEST(SpeechLogBackend, AppendsOneFlushedLinePerUtterance) {
    testsupport::TempDir dir;
    const std::string file = dir.write("speech.log", "earlier run\n");
    SpeechLogBackend backend(file);

    backend.speak("Stopped", false);
    // stop writes no line, so the file gains exactly two lines.
    backend.stop();
    backend.speak("Repeat track", true);

    // Read while the backend is still open: each line must already be on disk.
    const std::string text = testsupport::readFile(file);
    ASSERT_EQ(text.rfind("earlier run\n", 0), 0u) << text;
    // 12 is the length of "earlier run\n"; the check above shows the backend appends rather than
    // truncating.
    const std::string added = text.substr(12);
    const auto firstEnd = added.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string first = added.substr(0, firstEnd);
    const std::string second = added.substr(firstEnd + 1);

    const auto stamp = [](const std::string& line) { return std::stoll(line.substr(0, line.find('\t'))); };
    EXPECT_EQ(first.substr(first.find('\t')), "\t-\tStopped");
    // The second line keeps its newline because it is the rest of the file.
    EXPECT_EQ(second.substr(second.find('\t')), "\ti\tRepeat track\n");
    EXPECT_GE(stamp(first), 0);
    EXPECT_LE(stamp(first), stamp(second));
}

TEST(SpeechLogBackend, UnwritableFileDropsQuietly) {
    testsupport::TempDir dir;
    SpeechLogBackend backend(dir.file("missing/folder/speech.log"));
    // Passes when speaking into a missing folder neither throws nor crashes.
    backend.speak("nobody reads this", true);
}

}  // namespace
