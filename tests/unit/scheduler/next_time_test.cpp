// Next starts of repeating events in two time zones, across both daylight-saving changes,
// and picked times that fall in the spring-forward gap.
#include "scheduler/next_time.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Fixture that gives each test a process time zone through ScopedTimeZone, starting at UTC. Each
// useZone call switches the zone for the checks that follow.
class ZoneTest : public ::testing::Test {
protected:
    void useZone(const char* zone) { zone_.use(zone); }

    // "YYYY-MM-DD HH:MM Www" in the current zone.
    static std::string local(std::int64_t t) {
        const std::time_t when = static_cast<std::time_t>(t);
        std::tm tm {};
        // localtime_r uses the zone set by useZone, so the same instant prints as different
        // wall-clock text per case. The weekday in the text lets the expectations check the
        // weekday rules too.
        localtime_r(&when, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %a", &tm);
        return text;
    }

private:
    testsupport::ScopedTimeZone zone_{"UTC"};
};

TEST_F(ZoneTest, NextStartKeepsTheLocalTime) {
    struct Case {
        const char* zone;
        int y, mo, d, h, mi;
        int repeat;
        const char* next;
    };
    // Each row gives a local start, a repeat rule and the expected next local start. A monthly
    // repeat from 31 January overflows the short February: 2023 lands on 3 March and leap-year
    // 2024 on 2 March. The daily rows across 31 March and 27 October keep 08:00 although those
    // days last 23 and 25 hours, so nextStart cannot simply add 86400 seconds.
    const Case cases[] = {
        {"Europe/Paris", 2024, 5, 3, 7, 30, scheduler::kWeekdays, "2024-05-06 07:30 Mon"},   // Fri -> Mon
        {"Europe/Paris", 2024, 5, 1, 7, 30, scheduler::kWeekdays, "2024-05-02 07:30 Thu"},
        {"Europe/Paris", 2024, 5, 5, 9, 0, scheduler::kWeekends, "2024-05-11 09:00 Sat"},    // Sun -> Sat
        {"Europe/Paris", 2024, 5, 4, 9, 0, scheduler::kWeekends, "2024-05-05 09:00 Sun"},
        {"Europe/Paris", 2023, 1, 31, 8, 0, scheduler::kMonthly, "2023-03-03 08:00 Fri"},    // 31 Jan -> 3 Mar
        {"Europe/Paris", 2024, 1, 31, 8, 0, scheduler::kMonthly, "2024-03-02 08:00 Sat"},    // leap year
        {"Europe/Paris", 2024, 12, 15, 8, 0, scheduler::kMonthly, "2025-01-15 08:00 Wed"},
        {"Europe/Paris", 2024, 3, 30, 8, 0, scheduler::kDaily, "2024-03-31 08:00 Sun"},      // spring forward
        {"Europe/Paris", 2024, 10, 26, 8, 0, scheduler::kDaily, "2024-10-27 08:00 Sun"},     // fall back
        {"Europe/Paris", 2024, 3, 28, 8, 0, scheduler::kWeekly, "2024-04-04 08:00 Thu"},
        {"Europe/Paris", 2024, 3, 29, 8, 0, scheduler::kWeekdays, "2024-04-01 08:00 Mon"},
        {"America/New_York", 2024, 3, 9, 8, 0, scheduler::kDaily, "2024-03-10 08:00 Sun"},  // spring forward
        {"America/New_York", 2024, 11, 2, 8, 0, scheduler::kDaily, "2024-11-03 08:00 Sun"},  // fall back
        {"America/New_York", 2024, 11, 1, 18, 0, scheduler::kWeekends, "2024-11-02 18:00 Sat"},
        {"America/New_York", 2024, 2, 10, 8, 0, scheduler::kMonthly, "2024-03-10 08:00 Sun"},
        {"America/New_York", 2024, 3, 8, 23, 0, scheduler::kWeekdays, "2024-03-11 23:00 Mon"},
    };
    for (const Case& c : cases) {
        useZone(c.zone);
        // The start is built from local fields in the zone just selected, so useZone must come
        // before localToUnix.
        const std::int64_t t = scheduler::localToUnix(c.y, c.mo, c.d, c.h, c.mi);
        SCOPED_TRACE(std::string(c.zone) + " " + local(t) + " repeat " + std::to_string(c.repeat));
        EXPECT_EQ(local(scheduler::nextStart(t, c.repeat)), c.next);
    }
}

TEST_F(ZoneTest, PickedTimesInTheSpringForwardGapMoveForward) {
    struct Case {
        const char* zone;
        int y, mo, d, h, mi;
        const char* local;
    };
    // 02:30 on the spring-forward day does not exist in either zone and comes out one hour later,
    // at 03:30. On the fall-back day 02:30 occurs twice; either instant prints the same text, so
    // the test accepts whichever one is picked.
    const Case cases[] = {
        {"Europe/Paris", 2024, 3, 31, 2, 30, "2024-03-31 03:30 Sun"},
        {"America/New_York", 2024, 3, 10, 2, 30, "2024-03-10 03:30 Sun"},
        {"Europe/Paris", 2024, 10, 27, 2, 30, "2024-10-27 02:30 Sun"},  // the repeated hour: one of the two
        {"Europe/Paris", 2024, 5, 1, 7, 30, "2024-05-01 07:30 Wed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        useZone(c.zone);
        EXPECT_EQ(local(scheduler::localToUnix(c.y, c.mo, c.d, c.h, c.mi)), c.local);
    }
}

TEST_F(ZoneTest, AfterARunTheNextStartIsInTheFuture) {
    useZone("Europe/Paris");
    const std::int64_t t = scheduler::localToUnix(2024, 5, 1, 8, 0);
    struct Case {
        std::int64_t now;
        int repeat;
        const char* next;
    };
    // Each now is an offset from a 08:00 start on 1 May. Ten days and an hour late with Daily
    // gives the first 08:00 after now, 12 May, not 2 May. Forty days late with Weekly gives 12
    // June, six weeks after the start. Once returns the original time even though it is past.
    const Case cases[] = {
        {t + 30, scheduler::kDaily, "2024-05-02 08:00 Thu"},                       // ran on time
        {t + 10 * 86400 + 3600, scheduler::kDaily, "2024-05-12 08:00 Sun"},        // ten days missed
        {t + 40 * 86400, scheduler::kWeekly, "2024-06-12 08:00 Wed"},
        {t + 3 * 86400, scheduler::kOnce, "2024-05-01 08:00 Wed"},                 // Once stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        const std::int64_t next = scheduler::nextStartAfter(t, c.repeat, c.now);
        EXPECT_EQ(local(next), c.next);
        // Only the repeating rules must land after now; Once keeps its past time.
        if (c.repeat != scheduler::kOnce) {
            EXPECT_GT(next, c.now);
        }
    }
}

}  // namespace
