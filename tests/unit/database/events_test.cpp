// Scheduled events: add, list with labels, due selection, updates.
#include "database_fixture.h"
#include "support/time_zone.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAreArray;

namespace dbtest {
namespace {

class EventsTest : public DatabaseTest {
protected:
    // Labels use local time; pin it so the expected texts hold anywhere.
    testsupport::ScopedTimeZone zone_{"UTC"};
};

// Sets every stored field except id and lastRun to a nonzero value, so a column lost in a round
// trip shows up as a mismatch. The source path is built from the name, which gives each event its
// own path.
db::ScheduledEvent event(const std::string& name, std::int64_t when, bool enabled = true) {
    db::ScheduledEvent e;
    e.name = name;
    e.action = 1;
    e.sourceType = 1;
    e.sourcePath = "/music/" + name + ".mp3";
    e.radioStationId = 7;
    e.scheduledTime = when;
    e.repeatType = 2;
    e.enabled = enabled;
    e.duration = 30;
    e.stopAction = 1;
    return e;
}

// Reduces a list to its names so that order can be checked in a single assertion.
std::vector<std::string> names(const std::vector<db::ScheduledEvent>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.name);
    return out;
}

// 2024-05-01 07:30:00 UTC
constexpr std::int64_t kMay1 = 1714548600;

// "late" is added first and gets the lower id, yet it lists second. That shows ListEvents orders
// by scheduledTime, not by id.
TEST_F(EventsTest, AddListUpdateDeleteInTimeOrder) {
    const int late = db::AddEvent(event("late", kMay1 + 7200));
    const int early = db::AddEvent(event("early", kMay1));
    ASSERT_GE(late, 0);
    ASSERT_GT(early, late);

    auto list = db::ListEvents();
    EXPECT_THAT(names(list), ElementsAreArray({"early", "late"}));
    const db::ScheduledEvent& e = list[0];
    EXPECT_EQ(e.id, early);
    EXPECT_EQ(e.action, 1);
    EXPECT_EQ(e.sourceType, 1);
    EXPECT_EQ(e.sourcePath, "/music/early.mp3");
    EXPECT_EQ(e.radioStationId, 7);
    EXPECT_EQ(e.scheduledTime, kMay1);
    EXPECT_EQ(e.repeatType, 2);
    EXPECT_TRUE(e.enabled);
    EXPECT_EQ(e.lastRun, 0);
    EXPECT_EQ(e.duration, 30);
    EXPECT_EQ(e.stopAction, 1);
    // Traced: enabled gives [On], action 1 gives Record, kMay1 in UTC gives 2024-05-01 07:30,
    // repeat 2 gives Weekly, and duration 30 appends [30 min].
    EXPECT_EQ(e.label, "[On] early - Record @ 2024-05-01 07:30 (Weekly) [30 min]");

    // kMay1 + 9000 is 10:00, which is after late's 09:30 (kMay1 + 7200), so the order flips.
    // Action 2 gives Play+Record, disabled gives [Off], and duration 0 drops the minutes suffix.
    db::ScheduledEvent changed = event("renamed", kMay1 + 9000, false);
    changed.id = early;
    changed.action = 2;
    changed.duration = 0;
    changed.lastRun = 12345;  // not written by UpdateEvent
    ASSERT_TRUE(db::UpdateEvent(changed));
    list = db::ListEvents();
    EXPECT_THAT(names(list), ElementsAreArray({"late", "renamed"}));
    EXPECT_EQ(list[1].label, "[Off] renamed - Play+Record @ 2024-05-01 10:00 (Weekly)");
    EXPECT_EQ(list[1].lastRun, 0);

    // Each step must return true and leave the names in the expected order. The two steps on id
    // 999 show that true means the statement completed, not that a row changed.
    struct Step {
        const char* what;
        std::function<bool()> act;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {"set time reorders", [&] { return db::SetEventTime(late, kMay1 + 20000); }, {"renamed", "late"}},
        {"enable", [&] { return db::SetEventEnabled(early, true); }, {"renamed", "late"}},
        {"last run", [&] { return db::SetEventLastRun(early, kMay1); }, {"renamed", "late"}},
        {"delete", [&] { return db::DeleteEvent(late); }, {"renamed"}},
        {"delete a missing id", [&] { return db::DeleteEvent(999); }, {"renamed"}},
        {"update a missing id", [&] { return db::SetEventTime(999, 1); }, {"renamed"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(s.act());
        EXPECT_THAT(names(db::ListEvents()), ElementsAreArray(s.expected));
    }
    // Only renamed is left. The enable and last-run steps took effect even though UpdateEvent had
    // left lastRun at 0.
    const auto last = db::ListEvents()[0];
    EXPECT_TRUE(last.enabled);
    EXPECT_EQ(last.lastRun, kMay1);
}

TEST_F(EventsTest, DueEventsAreEnabledPastAndNotYetRun) {
    // ListDueEvents compares against the fixture clock, so "now" is exactly kMay1.
    fakeTime = kMay1;
    struct Case {
        const char* name;
        std::int64_t when;
        bool enabled;
        std::int64_t lastRun;
        bool due;
    };
    // From these cases, an event is due when it is enabled, scheduledTime <= now and lastRun <
    // scheduledTime. For example, ran-at-its-time has lastRun equal to its time, so it is not due,
    // while due-ran-earlier-occurrence ran a day before its time, so it is.
    const Case cases[] = {
        {"due-never-run", kMay1 - 60, true, 0, true},
        {"due-exactly-now", kMay1, true, 0, true},
        {"due-ran-earlier-occurrence", kMay1 - 60, true, kMay1 - 86400, true},
        {"future", kMay1 + 1, true, 0, false},
        {"disabled", kMay1 - 60, false, 0, false},
        {"ran-at-its-time", kMay1 - 60, true, kMay1 - 60, false},
        {"ran-after-its-time", kMay1 - 60, true, kMay1 - 30, false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const int id = db::AddEvent(event(c.name, c.when, c.enabled));
        // Zero is skipped because a new event already starts with lastRun 0.
        if (c.lastRun) db::SetEventLastRun(id, c.lastRun);
        if (c.due) expected.push_back(c.name);
    }
    const auto due = db::ListDueEvents();
    // Several cases share a time, so names are matched as a set and the order is checked on its
    // own as non-decreasing scheduledTime.
    EXPECT_THAT(names(due), ::testing::UnorderedElementsAreArray(expected));
    for (std::size_t i = 1; i < due.size(); ++i) EXPECT_LE(due[i - 1].scheduledTime, due[i].scheduledTime);
    // Due events come back without a label, unlike ListEvents.
    for (const auto& e : due) EXPECT_EQ(e.label, "");
}

TEST_F(EventsTest, LabelWords) {
    struct Case {
        bool enabled;
        int action;
        int repeat;
        int duration;
        std::string label;
    };
    // From the table: actions 0, 1 and 2 map to Play, Record and Play+Record, and 3 and -1 map to
    // Unknown. Repeats 0 to 5 map to Once through Monthly, and 6 maps to Unknown. The minutes
    // suffix appears only for a positive duration, so 1 prints [1 min] while 0 and -5 print
    // nothing.
    const Case cases[] = {
        {true, 0, 0, 0, "[On] N - Play @ 2024-05-01 07:30 (Once)"},
        {false, 1, 1, 0, "[Off] N - Record @ 2024-05-01 07:30 (Daily)"},
        {true, 2, 3, 30, "[On] N - Play+Record @ 2024-05-01 07:30 (Weekdays) [30 min]"},
        {true, 3, 4, 1, "[On] N - Unknown @ 2024-05-01 07:30 (Weekends) [1 min]"},
        {true, -1, 5, 0, "[On] N - Unknown @ 2024-05-01 07:30 (Monthly)"},
        {true, 0, 6, -5, "[On] N - Play @ 2024-05-01 07:30 (Unknown)"},
    };
    for (const Case& c : cases) {
        db::ScheduledEvent e = event("N", kMay1, c.enabled);
        e.action = c.action;
        e.repeatType = c.repeat;
        e.duration = c.duration;
        EXPECT_EQ(db::eventLabel(e), c.label);
    }
}

}  // namespace
}  // namespace dbtest
