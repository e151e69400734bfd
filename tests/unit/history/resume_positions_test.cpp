// The remembered-position rules, as a table, against a real database.
#include "history/resume_positions.h"
#include "history_fixture.h"

#include <limits>

namespace historytest {
namespace {

using ResumePositionsTest = HistoryTest;
using history::StreamState;

TEST_F(ResumePositionsTest, SaveAndRestoreRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int minutes;
        StreamState leaving;   // when the item is left (its position is what would be saved)
        double reopenLength;   // the length when it is opened again
        double resumed;        // what GetResumePosition gives then
    };
    // The threshold is minutes times 60 seconds, so 10 minutes is 600 s. A 600 s file qualifies
    // but 599.9 s and 540 s do not, and a setting of 0 or below disables saving.
    const Case cases[] = {
        {"10-minute file at a 10-minute threshold", 10, {true, false, 600, 123.5}, 600, 123.5},
        {"9-minute file at a 10-minute threshold", 10, {true, false, 540, 123.5}, 540, 0},
        {"just under the threshold", 10, {true, false, 599.9, 100}, 599.9, 0},
        {"setting off", 0, {true, false, 7200, 100}, 7200, 0},
        {"negative setting counts as off", -5, {true, false, 7200, 100}, 7200, 0},
        {"live stream", 1, {true, true, 0, 100}, 0, 0},
        {"live stream that reports a length", 1, {true, true, 7200, 100}, 7200, 0},
        {"no stream open", 1, {false, false, 7200, 100}, 7200, 0},
        {"unknown length", 1, {true, false, nan, 100}, nan, 0},
        {"position 0 is stored but not resumed", 1, {true, false, 600, 0}, 600, 0},
        {"position at the length", 1, {true, false, 600, 600}, 600, 0},
        {"file became shorter than the position", 1, {true, false, 600, 500}, 400, 0},
        {"file became shorter than the threshold", 5, {true, false, 600, 100}, 290, 0},
        {"fractional position kept", 1, {true, false, 600, 0.25}, 600, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own path, built from its description, so no case reads another case's
        // saved position.
        const std::string path = std::string("/long/") + c.what + ".mp3";
        history::SaveResumePosition(path, c.leaving, c.minutes);
        // Reopened as an open stream with the same live flag, the new length and position 0.
        StreamState reopened{true, c.leaving.live, c.reopenLength, 0};
        EXPECT_DOUBLE_EQ(history::GetResumePosition(path, reopened, c.minutes), c.resumed);
    }
}

TEST_F(ResumePositionsTest, WhatIsStoredAndWhen) {
    struct Case {
        const char* what;
        int minutes;
        StreamState leaving;
        bool stored;
    };
    const Case cases[] = {
        {"at the threshold", 10, {true, false, 600, 42}, true},
        {"below the threshold", 10, {true, false, 599, 42}, false},
        {"the very start", 1, {true, false, 600, 0}, true},
        {"the very end", 1, {true, false, 600, 600}, true},
        {"live", 1, {true, true, 0, 42}, false},
        {"off", 0, {true, false, 600, 42}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/stored/") + c.what;
        // The -1 stays when nothing is saved, so comparing the loaded value with the position left
        // at tells stored from not stored.
        db::SavePosition(path, -1);  // a marker the save must overwrite
        history::SaveResumePosition(path, c.leaving, c.minutes);
        EXPECT_EQ(db::LoadPosition(path) == c.leaving.position, c.stored);
    }
}

TEST_F(ResumePositionsTest, PathsDifferingInCaseHaveTheirOwnPositions) {
    const StreamState s{true, false, 3600, 100};
    history::SaveResumePosition("/Books/Part1.mp3", s, 1);
    // Stored positions are keyed by the exact path, case included, unlike the bookmarks'
    // current-file view.
    EXPECT_EQ(history::GetResumePosition("/books/part1.mp3", s, 1), 0.0);
    EXPECT_EQ(history::GetResumePosition("/Books/Part1.mp3", s, 1), 100.0);
}

TEST(ResumePositionsWithoutDatabase, NothingIsStoredOrResumed) {
    // Plain TEST: it closes the database, and with none open, saving does nothing and resuming
    // gives 0.
    db::CloseDatabase();
    const StreamState s{true, false, 3600, 100};
    history::SaveResumePosition("/a.mp3", s, 1);
    EXPECT_EQ(history::GetResumePosition("/a.mp3", s, 1), 0.0);
}

}  // namespace
}  // namespace historytest
