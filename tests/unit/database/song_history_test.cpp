// Song history capture rules and the 100-title limit.
#include "database_fixture.h"
#include "raw_sqlite.h"

#include <gmock/gmock.h>

using ::testing::ElementsAreArray;

namespace dbtest {
namespace {

using SongHistoryTest = DatabaseTest;

// Reduces the history to its titles in the order ListSongHistory returns them, newest first as
// each case's `listed` expects, so a whole case is one matcher comparison.
std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& e : db::ListSongHistory()) out.push_back(e.title);
    return out;
}

TEST_F(SongHistoryTest, CaptureRules) {
    struct Case {
        const char* what;
        std::vector<std::string> added;
        std::vector<std::string> listed;  // newest first
    };
    const Case cases[] = {
        {"repeated metadata adds one row", {"A - One", "A - One", "A - One"}, {"A - One"}},
        {"back and forth adds a row at each change", {"A", "B", "A", "B"}, {"B", "A", "B", "A"}},
        {"a title differing only in case is new", {"Song", "song"}, {"song", "Song"}},
        {"trailing space is a difference", {"Song", "Song "}, {"Song ", "Song"}},
        {"empty titles are ignored", {"", "X", ""}, {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without clearing, rows left by the earlier cases would also appear in this case's list.
        db::ClearSongHistory();
        for (const auto& t : c.added) db::AddSongTitle(t);
        EXPECT_THAT(titles(), ElementsAreArray(c.listed));
    }
}

TEST_F(SongHistoryTest, KeepsTheNewestHundredWithTheirTimes) {
    // This makes 101 adds stamped 1001 to 1101. Only "title 1", the oldest at 1001, is over the
    // limit, so the list runs from "title 101" down to "title 2".
    for (int i = 1; i <= 101; ++i) {
        fakeTime = 1000 + i;
        db::AddSongTitle("title " + std::to_string(i));
    }
    const auto list = db::ListSongHistory();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().title, "title 101");
    EXPECT_EQ(list.front().timestamp, 1101);
    EXPECT_EQ(list.back().title, "title 2");
    // Counted through a separate connection, so the trim must delete rows from the table and not
    // merely cap what the list returns.
    EXPECT_EQ(RawSqlite(file).count("song_history"), 100);
}

TEST_F(SongHistoryTest, RepeatOfNewestDoesNotTrimOrRestamp) {
    fakeTime = 10;
    db::AddSongTitle("same");
    fakeTime = 20;
    db::AddSongTitle("same");
    const auto list = db::ListSongHistory();
    ASSERT_EQ(list.size(), 1u);
    // The kept stamp is the first add's 10: a repeat of the newest title neither inserts a row nor
    // updates the existing one.
    EXPECT_EQ(list[0].timestamp, 10);
}

TEST_F(SongHistoryTest, ClearEmptiesAndCaptureContinues) {
    db::AddSongTitle("one");
    db::ClearSongHistory();
    EXPECT_TRUE(db::ListSongHistory().empty());
    // The title added again is the one just cleared, so whatever detects repeats must not still
    // hold "one" after clearing.
    db::AddSongTitle("one");
    EXPECT_THAT(titles(), ElementsAreArray({"one"}));
}

}  // namespace
}  // namespace dbtest
