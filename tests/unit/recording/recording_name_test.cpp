// Recording file names: the word tokens, the time formatting, and hostile templates that must
// still give one file directly in the folder; the exclusive creation with " (n)".
#include "recording/recording_file.h"
#include "recording/recording_name.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2024-05-01 07:30:05 in UTC, the zone these tests run in.
constexpr std::time_t kFixedClock = 1714548605;

// Pins the local zone to UTC for each test so the fixed clock formats the same everywhere.
class RecordingNameTest : public ::testing::Test {
protected:
    testsupport::ScopedTimeZone zone_{"UTC"};
};

// True at the end of the string or on any byte that is not a UTF-8 continuation byte (10xxxxxx),
// that is, where a character starts.
bool isUtf8Boundary(const std::string& s, std::size_t at) {
    return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

// Both strftime codes and {word} tokens are replaced, in English and French spellings (annee or
// année, heure, seconde). Formats 0, 1, 2 and 3 give wav, mp3, ogg and flac, and any other number
// gives wav. Slashes, ":" and the other reserved characters become "_" before leading dots and
// spaces are stripped: "../../x" becomes ".._.._x" and then "_.._x". An empty template, or one of
// only dots and spaces, falls back to the date pattern.
TEST_F(RecordingNameTest, TemplatesGiveOneSafeNameForTheFixedClock) {
    const std::string longWord(300, 'a');
    const std::string accented(200, 'x');
    struct Case {
        std::string templateText;
        int format;
        std::string expected;  // "" = only the shape is checked below
    };
    const Case cases[] = {
        {"%Y-%m-%d_%H-%M-%S", 3, "2024-05-01_07-30-05.flac"},
        {"Journal {annee}-{mois}-{jour}", 3, "Journal 2024-05-01.flac"},
        {"{année}{month}{day} {heure}h{min}m{sec}", 1, "20240501 07h30m05.mp3"},
        {"{year} {hour}:{minute}:{second} {seconde}", 2, "2024 07_30_05 05.ogg"},
        {"{MIN}", 0, "{MIN}.wav"},              // tokens match case exactly
        {"{year}{year}", 7, "20242024.wav"},      // every occurrence; unknown format is WAV
        {"../../x", 0, "_.._x.wav"},
        {"/etc/passwd", 0, "_etc_passwd.wav"},
        {"a/%Y/b", 0, "a_2024_b.wav"},
        {"", 3, "2024-05-01_07-30-05.flac"},
        {"...   ", 0, "2024-05-01_07-30-05.wav"},
        {"%", 0, "%.wav"},
        {"a\\b<c>d:e\"f|g?h*i\tj", 0, "a_b_c_d_e_f_g_h_i_j.wav"},
        {" .hidden", 0, "hidden.wav"},
        {longWord, 0, ""},
        {accented + "é" + std::string(100, 'y'), 3, ""},
    };
    // Whatever the template, the name must not be empty, must be at most 255 bytes, must hold no
    // "/" or leading dot, and must end in the format's extension.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText);
        const std::string name = recording::recordingFileName(c.templateText, c.format, kFixedClock);
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
        EXPECT_EQ(name.substr(name.rfind('.')), recording::formatExtension(c.format));
    }
}

// numberedFileName puts " (n)" before the extension; when that would pass 255 bytes, the stem is
// cut on a character boundary to make room.
TEST_F(RecordingNameTest, LongNamesAreCutOnACharacterBoundary) {
    // 254 bytes of "é" (2 bytes each) cannot end inside a character when cut for ".flac".
    std::string name;
    while (name.size() < 254) name += "é";
    const std::string safe = recording::safeFileName(name, ".flac");
    EXPECT_LE(safe.size(), 255u);
    const std::size_t stem = safe.size() - 5;
    EXPECT_TRUE(isUtf8Boundary(safe, stem));
    EXPECT_EQ(safe.substr(stem), ".flac");

    const std::string numbered = recording::numberedFileName(name + ".wav", 12);
    EXPECT_LE(numbered.size(), 255u);
    EXPECT_EQ(numbered.substr(numbered.size() - 9), " (12).wav");
    EXPECT_TRUE(isUtf8Boundary(numbered, numbered.size() - 9));
}

TEST(RecordingFileTest, AnExistingFileIsNeverOverwritten) {
    testsupport::TempDir dir;
    const std::string first = dir.write("take.wav", "keep me");
    dir.write("take (2).wav", "and me");

    recording::CreatedFile made = recording::createRecordingFile(dir.path(), "take.wav");
    ASSERT_GE(made.fd, 0);
    EXPECT_EQ(made.path, dir.file("take (3).wav"));
    ::close(made.fd);
    EXPECT_EQ(testsupport::readFile(first), "keep me");
    EXPECT_EQ(testsupport::readFile(dir.file("take (2).wav")), "and me");

    // A name that is a link is taken, not followed.
    ASSERT_EQ(::symlink(first.c_str(), dir.file("link.wav").c_str()), 0);
    // A trailing slash on the folder still gives a path with a single separator, the same as
    // dir.file.
    made = recording::createRecordingFile(dir.path() + "/", "link.wav");
    ASSERT_GE(made.fd, 0);
    EXPECT_EQ(made.path, dir.file("link (2).wav"));
    ::close(made.fd);
    EXPECT_EQ(testsupport::readFile(first), "keep me");
}

// A missing folder gives fd -1, ENOENT in error, and an empty path.
TEST(RecordingFileTest, AMissingFolderReportsItsError) {
    testsupport::TempDir dir;
    const recording::CreatedFile made = recording::createRecordingFile(dir.file("missing/deeper"), "x.wav");
    EXPECT_EQ(made.fd, -1);
    EXPECT_EQ(made.error, ENOENT);
    EXPECT_TRUE(made.path.empty());
}

}  // namespace
