// Entries that carry a title and source data: files and lists keep showing and writing what
// they did for bare locations, and the title shows where an entry has one.
#include <gtest/gtest.h>

#include "playlist/manager_list.h"
#include "playlist/playlist_file.h"
#include "support/temp_dir.h"

using playlist::EntrySource;
using playlist::Items;
using playlist::QueueEntry;
using testsupport::TempDir;

namespace {

// Fills every source field, so the tests can show that none of them reaches a saved file.
QueueEntry titled(std::string location, std::string title, EntrySource::Kind kind) {
    QueueEntry e(std::move(location), std::move(title));
    e.source.kind = kind;
    e.source.id = "id-1";
    e.source.name = "Station One";
    e.source.date = "Tue, 01 Dec 2026 10:00:00 GMT";
    e.source.chaptersUrl = "https://host/chapters.json";
    e.source.streamUrl = "https://cdn/stream?sig=1";
    e.source.streamExpiresAt = 1;
    return e;
}

}  // namespace

TEST(QueueEntry, TitledQueueWritesTheBytesOfItsLocations) {
    TempDir dir;
    const Items titledQueue{
        titled("https://radio.example/live", "Station One", EntrySource::Kind::kRadio),
        titled(dir.path() + "/ep 1.mp3", "Episode 1: \xC3\xA9t\xC3\xA9", EntrySource::Kind::kPodcast),
        QueueEntry(dir.path() + "/plain.flac"),
        titled("https://www.youtube.com/watch?v=abc", "A video", EntrySource::Kind::kYouTube),
    };
    const std::string withTitles = dir.file("titled.m3u");
    ASSERT_TRUE(playlist::savePlaylistM3u(withTitles, titledQueue));
    // Only the header and each location with CRLF are written. Titles and source data leave no
    // bytes.
    const std::string expected = "\xEF\xBB\xBF#EXTM3U\r\nhttps://radio.example/live\r\n" + dir.path() +
                                 "/ep 1.mp3\r\n" + dir.path() + "/plain.flac\r\nhttps://www.youtube.com/watch?v=abc\r\n";
    EXPECT_EQ(testsupport::readFile(withTitles), expected);

    const Items back = playlist::loadPlaylistFile(withTitles);
    // back has empty titles and no source kind, yet the comparison used here still finds it equal
    // to the titled queue.
    EXPECT_EQ(back, titledQueue);
    for (const QueueEntry& e : back) {
        EXPECT_TRUE(e.title.empty()) << e.location;
        EXPECT_EQ(e.source.kind, EntrySource::Kind::kNone) << e.location;
    }
    EXPECT_EQ(playlist::locations(back), playlist::locations(titledQueue));
}

TEST(QueueEntry, TitlesNameEntriesInTheManagerList) {
    const struct {
        QueueEntry entry;
        const char* line;
    } cases[] = {
        {QueueEntry("/music/a.mp3"), "1. a.mp3"},
        {QueueEntry("https://radio.example/live;stream", "Station One"), "1. Station One"},
        {QueueEntry("C:\\win\\b.mp3", ""), "1. b.mp3"},
    };
    // Numbering starts at 1 for index 0. A title is shown when present, and otherwise the file
    // name after the last slash or backslash.
    for (const auto& c : cases) EXPECT_EQ(playlist::managerLine(0, c.entry), c.line) << c.entry.location;
}

// The queue starts as A, B, C with B current at 1. Moving B up gives B, A, C with the current
// index at 0. Inserting Y at 1 gives B, Y, A, C, and the current index stays 0, so B is still
// current.
TEST(QueueEntry, EditsCarryTitlesWithTheirEntries) {
    playlist::Playlist q;
    q.replaceItems({QueueEntry("/a.mp3", "A"), QueueEntry("/b.mp3", "B"), QueueEntry("/c.mp3", "C")});
    q.currentIndex = 1;
    ASSERT_TRUE(q.moveItems({1}, -1));
    q.insertItems(1, {QueueEntry("https://x/y", "Y")});
    std::vector<std::string> titles;
    for (const QueueEntry& e : q.items) titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"B", "Y", "A", "C"}));
    ASSERT_NE(q.currentItem(), nullptr);
    EXPECT_EQ(q.currentItem()->title, "B");
}

// The stream URL is used when one is set and either streamExpiresAt is left at its default or the
// time given is before it. At exactly 2000 the location is opened instead.
TEST(QueueEntry, AnExpiringStreamUrlIsOpenedOnlyWhileFresh) {
    QueueEntry e("https://www.youtube.com/watch?v=abc", "A video");
    EXPECT_EQ(playlist::openLocation(e, 1000), e.location) << "no stream URL";
    e.source.streamUrl = "https://cdn/stream?sig=1";
    EXPECT_EQ(playlist::openLocation(e, 1000), e.source.streamUrl) << "no expiry";
    e.source.streamExpiresAt = 2000;
    EXPECT_EQ(playlist::openLocation(e, 1999), e.source.streamUrl);
    EXPECT_EQ(playlist::openLocation(e, 2000), e.location) << "expired";
}
