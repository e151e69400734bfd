/*
 * Checks the pure helpers behind time display and entry, seek-unit cycling and the recent-files
 * list. None of them touch a stream or the settings: each takes plain values and returns text, a
 * number or an updated list. The SeekAvailability helper builds the inputs, so each case states
 * only its enabled rows, its queue size and whether there are chapters.
 */
#include "engine/recent_files.h"
#include "engine/seek_units.h"
#include "engine/time_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace engine;

// Fractions are cut off, not rounded, so 59.9 gives 0:59. Negative values show as zero. The hour
// field appears only from 3600 seconds on and is not padded.
TEST(TimeText, FormatDuration) {
    const struct { double seconds; const char* text; } cases[] = {
        {0, "0:00"}, {-5, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3599.99, "59:59"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {7322, "2:02:02"}, {36000 + 1, "10:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

// Parts are read as hours, minutes and seconds from the right, so "2:3" is 2×60+3 = 123. A plain
// number may carry decimals or a sign. Text that is not a number gives no value.
TEST(TimeText, JumpToTimeParsing) {
    const struct { const char* text; std::optional<double> seconds; } cases[] = {
        {"1:30", 90}, {"1:00:00", 3600}, {"75.5", 75.5}, {"0", 0}, {"abc", std::nullopt},
        {"", std::nullopt}, {"2:3", 123}, {"-4", -4},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTimeText(c.text), c.seconds) << c.text;
}

// Chapter seeking is always switched on here, so the chapter row depends only on the chapters
// flag.
SeekAvailability unitsEnabled(std::initializer_list<int> rows, int playlistCount = 1, bool chapters = false) {
    SeekAvailability a;
    for (int r : rows) a.enabled[r] = true;
    a.chapterSeekEnabled = true;
    a.playlistCount = playlistCount;
    a.hasChapters = chapters;
    return a;
}

// Track rows (9) count only with at least two queue entries, and the chapter row only with
// chapters. From an unavailable row 3 with rows {2, 4}, the cycle first moves to 2 and then steps
// to 4.
TEST(SeekUnits, CycleStopsAtTheEndsAndSkipsUnavailableRows) {
    const struct {
        SeekAvailability a;
        int current, dir, expected;
    } cases[] = {
        {unitsEnabled({1, 4}), 1, +1, 4},
        {unitsEnabled({1, 4}), 4, +1, 4},                 // no wrap at the end
        {unitsEnabled({1, 4}), 1, -1, 1},                 // no wrap at the start
        {unitsEnabled({1, 9}), 1, +1, 1},                 // track rows need two queue entries
        {unitsEnabled({1, 9}, 2), 1, +1, 9},
        {unitsEnabled({1}, 1, true), 1, +1, kChapterUnit},  // the chapter row with chapters
        {unitsEnabled({1}, 1, false), 1, +1, 1},
        {unitsEnabled({2, 4}), 3, +1, 4},                 // current unavailable: first available, then step
        {unitsEnabled({}), 7, +1, 1},                     // nothing available: "5 seconds"
    };
    for (const auto& c : cases) EXPECT_EQ(cycleSeekUnit(c.current, c.dir, c.a), c.expected);
}

TEST(SeekUnits, FirstEnabledTimeUnitIgnoresTrackRows) {
    // The track rows 9 and 10 are never returned, so a set holding only those gives -1.
    EXPECT_EQ(firstEnabledTimeUnit(unitsEnabled({9, 3, 6}).enabled), 3);
    EXPECT_EQ(firstEnabledTimeUnit(unitsEnabled({9, 10}).enabled), -1);
}

// Eleven adds keep ten entries, newest first, so song0 falls off. Re-adding song5 in other case
// moves it to the front with the new spelling, and only one copy remains. A URL or an empty path
// leaves the list as it was.
TEST(RecentFiles, CaseInsensitiveTenEntriesNoUrls) {
    std::vector<std::string> list;
    for (int i = 0; i < 11; ++i) addRecentFile(list, "/music/song" + std::to_string(i) + ".mp3");
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/music/song10.mp3");
    EXPECT_EQ(list.back(), "/music/song1.mp3");

    addRecentFile(list, "/MUSIC/SONG5.MP3");
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/MUSIC/SONG5.MP3");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.find("ong5") != std::string::npos || e.find("ONG5") != std::string::npos; }), 1);

    addRecentFile(list, "http://radio.example/stream");
    addRecentFile(list, "");
    EXPECT_EQ(list.front(), "/MUSIC/SONG5.MP3");
}

// The first nine get accelerators &1 to &9 and the tenth gets &0. Only the name after the last
// slash or backslash is shown.
TEST(RecentFiles, MenuNumbering) {
    EXPECT_EQ(recentMenuText(0, "/a/b/first.flac"), "&1 first.flac");
    EXPECT_EQ(recentMenuText(8, "c:\\music\\ninth.mp3"), "&9 ninth.mp3");
    EXPECT_EQ(recentMenuText(9, "tenth.ogg"), "&0 tenth.ogg");
}

}  // namespace
