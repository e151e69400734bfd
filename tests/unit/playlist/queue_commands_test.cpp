/*
 * Tests the queue commands. planOpen turns chosen paths into items plus a start index,
 * collectFolder lists a folder's audio files, and the announcement functions give English counts.
 */
#include <gtest/gtest.h>

#include "platform/localization.h"
#include "playlist/queue_commands.h"
#include "support/temp_dir.h"

using namespace playlist;
using testsupport::TempDir;

// Several chosen paths keep their order, and a playlist among them is replaced in place by its
// entries, video included. A single playlist gives its entries, or none when empty. A single file
// without loadFolder is queued alone.
TEST(QueueCommands, OpenPlans) {
    TempDir dir;
    const std::string& d = dir.path();
    const std::string one = dir.write("one.mp3", "");
    const std::string two = dir.write("two.flac", "");
    dir.write("clip.mkv", "");
    const std::string list = dir.write("list.m3u", "a.mp3\nhttp://h/s\n");
    const std::string empty = dir.write("empty.pls", "[playlist]\n");

    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        bool loadFolder;
        Items items;
        int start;
    };
    const Case cases[] = {
        {"several files with a playlist", {two, list, d + "/clip.mkv"}, true,
         {two, d + "/a.mp3", "http://h/s", d + "/clip.mkv"}, 0},
        {"one playlist", {list}, true, {d + "/a.mp3", "http://h/s"}, 0},
        {"one empty playlist", {empty}, true, {}, 0},
        {"one file alone", {two}, false, {two}, 0},
    };
    for (const Case& c : cases) {
        const QueueStart plan = planOpen(c.chosen, c.loadFolder);
        EXPECT_EQ(plan.items, c.items) << c.name;
        EXPECT_EQ(plan.start, c.start) << c.name;
    }
    // One file with LoadFolder: its folder's audio files, starting at the chosen one.
    const QueueStart withFolder = planOpen({two}, true);
    ASSERT_EQ(withFolder.items.size(), 2u);
    EXPECT_EQ(withFolder.items[static_cast<std::size_t>(withFolder.start)], two);
    // A chosen video is not among them, so playback starts at 0.
    QueueStart video = planOpen({d + "/clip.mkv"}, true);
    std::sort(video.items.begin(), video.items.end());
    EXPECT_EQ(video.items, (Items{one, two}));
    EXPECT_EQ(video.start, 0);
}

// Subfolders are searched too. Byte order puts "B/x.mp3" before "a.mp3", because uppercase letters
// sort before lowercase. Images and videos are dropped, so a folder holding only a video yields an
// empty list.
TEST(QueueCommands, AddFolderSortsByByteOrder) {
    TempDir dir;
    dir.write("a.mp3", "");
    dir.write("B/x.mp3", "");
    dir.write("B/cover.jpg", "");
    dir.write("c.mp4", "");
    EXPECT_EQ(collectFolder(dir.path()), (Items{dir.path() + "/B/x.mp3", dir.path() + "/a.mp3"}));
    TempDir videosOnly;
    videosOnly.write("film.mkv", "");
    EXPECT_TRUE(collectFolder(videosOnly.path()).empty());
}

TEST(QueueCommands, Announcements) {
    i18n::setLanguage("en");
    EXPECT_EQ(filesLoadedText(12), "12 files loaded");
    // A count of one takes a different wording and word order from the plural form.
    EXPECT_EQ(pastedText(1), "Pasted 1 item");
    EXPECT_EQ(pastedText(3), "3 items pasted");
}
