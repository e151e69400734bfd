// Remembered positions and bookmarks against a real database file.
#include "database_fixture.h"
#include "raw_sqlite.h"

#include <gmock/gmock.h>


namespace dbtest {
namespace {

using PositionsTest = DatabaseTest;
using BookmarksTest = DatabaseTest;

// LoadPosition returns 0.0 both for a path never saved and for a saved position of 0. Keys match
// only as exact, case-sensitive strings, and that includes URLs with query strings.
TEST_F(PositionsTest, LoadsWhatWasSavedPerExactPath) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, double>> saves;
        std::string load;
        double expected;
    };
    const Case cases[] = {
        {"never saved", {}, "/music/a.mp3", 0.0},
        {"saved once", {{"/music/a.mp3", 125.5}}, "/music/a.mp3", 125.5},
        {"second save wins", {{"/music/a.mp3", 10}, {"/music/a.mp3", 20}}, "/music/a.mp3", 20.0},
        {"paths compare case-sensitively", {{"/music/A.mp3", 30}}, "/music/a.mp3", 0.0},
        {"URL as key", {{"https://host/feed/ep1.mp3?x=1", 42}}, "https://host/feed/ep1.mp3?x=1", 42.0},
        {"position 0 is stored as 0", {{"/b.mp3", 0}}, "/b.mp3", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture opens one database per test, not per case, so the table is emptied directly
        // before each case.
        RawSqlite(file).exec("DELETE FROM file_positions;");
        for (const auto& [path, seconds] : c.saves) db::SavePosition(path, seconds);
        EXPECT_DOUBLE_EQ(db::LoadPosition(c.load), c.expected);
    }
}

// The second save replaces the row instead of adding one. last_updated comes from the later clock,
// and position is a REAL, so it reads back as "99.0".
TEST_F(PositionsTest, SavingTwiceKeepsOneRowWithTheLaterTime) {
    db::SavePosition("/a.flac", 10);
    fakeTime += 60;
    db::SavePosition("/a.flac", 99);
    RawSqlite raw(file);
    EXPECT_EQ(raw.count("file_positions"), 1);
    EXPECT_EQ(raw.scalar("SELECT last_updated FROM file_positions;"), std::to_string(fakeTime));
    EXPECT_EQ(raw.scalar("SELECT position FROM file_positions;"), "99.0");
}

TEST_F(BookmarksTest, ListsNewestFirstWithLabelsAndDeletesById) {
    // Creation times are set out of insertion order, to 100, 300 and 200, while ids still
    // increase.
    fakeTime = 100;
    const int first = db::AddBookmark("/audio/book/ch1.mp3", 75);
    fakeTime = 300;
    const int second = db::AddBookmark("C:\\Users\\x\\ch2.mp3", 3725);
    fakeTime = 200;
    const int third = db::AddBookmark("https://host/stream", 59.9);
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);

    // Newest-first by created gives second (300), third (200), then first (100). For the labels,
    // 3725 s is 1 h 2 min 5 s, shown as 1:02:05. 59.9 s is truncated to 0:59. The file part is cut
    // at a backslash, and a URL keeps its last segment.
    auto list = db::ListBookmarks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, second);
    EXPECT_EQ(list[0].label, "ch2.mp3 @ 1:02:05");
    EXPECT_EQ(list[0].created, 300);
    EXPECT_EQ(list[1].id, third);
    EXPECT_EQ(list[1].label, "stream @ 0:59");
    EXPECT_EQ(list[2].id, first);
    EXPECT_EQ(list[2].path, "/audio/book/ch1.mp3");
    EXPECT_DOUBLE_EQ(list[2].position, 75);

    EXPECT_TRUE(db::DeleteBookmark(third));
    // Deleting an id that does not exist still returns true.
    EXPECT_TRUE(db::DeleteBookmark(9999));  // no such row: still a completed step
    list = db::ListBookmarks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, second);
    EXPECT_EQ(list[1].id, first);
}

// All three bookmarks share one fake second, so equal created times fall back to the higher id
// first.
TEST_F(BookmarksTest, DuplicatesAreAllowedAndTheSameSecondStillListsNewestFirst) {
    const int first = db::AddBookmark("/a.mp3", 5);
    const int second = db::AddBookmark("/a.mp3", 5);
    const int third = db::AddBookmark("/a.mp3", 9);
    const auto list = db::ListBookmarks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, third);
    EXPECT_EQ(list[1].id, second);
    EXPECT_EQ(list[2].id, first);
}

TEST(BookmarkLabel, FilePartAndTimeText) {
    struct Case {
        std::string path;
        double seconds;
        std::string label;
    };
    // Under an hour the label is m:ss with unpadded minutes, as in 600 s giving 10:00; from an
    // hour on it is h:mm:ss. Fractions are dropped. Either separator, or a mix, marks the file
    // part. A trailing separator leaves an empty name, and a negative time shows 0:00.
    const Case cases[] = {
        {"/a/b/c.mp3", 75, "c.mp3 @ 1:15"},
        {"/a/b/c.mp3", 3725, "c.mp3 @ 1:02:05"},
        {"/a/b/c.mp3", 59.9, "c.mp3 @ 0:59"},
        {"/a/b/c.mp3", 3600, "c.mp3 @ 1:00:00"},
        {"/a/b/c.mp3", 0, "c.mp3 @ 0:00"},
        {"/a/b/c.mp3", 36000 + 61, "c.mp3 @ 10:01:01"},
        {"D:\\books\\x.m4b", 600, "x.m4b @ 10:00"},
        {"mixed/sep\\name.ogg", 1, "name.ogg @ 0:01"},
        {"bare.wav", 5, "bare.wav @ 0:05"},
        {"/folder/", 5, " @ 0:05"},
        {"/a/b.mp3", -3, "b.mp3 @ 0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(db::bookmarkLabel(c.path, c.seconds), c.label) << c.path << " " << c.seconds;
}

}  // namespace
}  // namespace dbtest
