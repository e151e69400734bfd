// What the event dialog's OK makes of its fields: the order of the checks, the station looked
// up afresh, and the typed duration.
#include "scheduler/event_form.h"
#include "scheduler/next_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

using scheduler::FormProblem;

// Two favourites with ids 4 and 9. A radio form with stationId 9 must resolve to Bravo's URL from
// this list. Id 5 matches neither favourite, and 0 stands for no station chosen.
std::vector<db::FavoriteStation> favorites() {
    db::FavoriteStation a;
    a.id = 4;
    a.name = "Alpha";
    a.url = "http://127.0.0.1:9/alpha";
    db::FavoriteStation b;
    b.id = 9;
    b.name = "Bravo";
    b.url = "http://127.0.0.1:9/bravo";
    return {a, b};
}

// Builds a form that passes every check as a file event, so each case changes only the field it
// tests. Its 2024-05-01 07:30 fields are what scheduledTime must equal through localToUnix.
scheduler::EventForm filled() {
    scheduler::EventForm f;
    f.name = "News";
    f.filePath = "/music/news.mp3";
    f.year = 2024, f.month = 5, f.day = 1, f.hour = 7, f.minute = 30;
    return f;
}

TEST(EventFormTest, ChecksInOrderAndFillsTheEvent) {
    struct Case {
        const char* what;
        std::function<void(scheduler::EventForm&)> change;
        FormProblem problem;
        std::string sourcePath;
        int stationId;
    };
    // The second case clears both name and file, so kNoName proves the name is checked before the
    // file. The "deleted meanwhile" case uses id 5, which is absent from favorites(), so the URL
    // must come from the list passed to eventFromForm and not from anything kept in the form.
    const Case cases[] = {
        {"a file event", [](auto&) {}, FormProblem::kNone, "/music/news.mp3", 0},
        {"no name comes first", [](auto& f) { f.name.clear(), f.filePath.clear(); }, FormProblem::kNoName, "", 0},
        {"no file", [](auto& f) { f.filePath.clear(); }, FormProblem::kNoFile, "", 0},
        {"a station, its URL read afresh",
         [](auto& f) { f.sourceType = scheduler::kSourceRadio, f.stationId = 9; }, FormProblem::kNone,
         "http://127.0.0.1:9/bravo", 9},
        {"no station chosen", [](auto& f) { f.sourceType = scheduler::kSourceRadio, f.stationId = 0; },
         FormProblem::kNoStation, "", 0},
        {"a station deleted meanwhile", [](auto& f) { f.sourceType = scheduler::kSourceRadio, f.stationId = 5; },
         FormProblem::kNoStation, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scheduler::EventForm form = filled();
        c.change(form);
        db::ScheduledEvent e;
        EXPECT_EQ(scheduler::eventFromForm(form, favorites(), e), c.problem);
        // When a problem is reported, the event's fields are not checked at all.
        if (c.problem != FormProblem::kNone) continue;
        EXPECT_EQ(e.sourcePath, c.sourcePath);
        EXPECT_EQ(e.radioStationId, c.stationId);
        EXPECT_EQ(e.name, "News");
        EXPECT_EQ(e.scheduledTime, scheduler::localToUnix(2024, 5, 1, 7, 30));
    }
}

TEST(EventFormTest, DurationAsTyped) {
    // Text becomes whole minutes. Negative, empty or non-numeric text gives 0, and leading blanks
    // and trailing words are ignored, so " 12 min" gives 12. Too many digits saturate at INT_MAX
    // instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        {"30", 30}, {"-5", 0}, {"", 0}, {"abc", 0}, {" 12 min", 12}, {"100000", 100000}, {"99999999999999", INT_MAX},
    };
    for (const auto& [text, minutes] : cases) EXPECT_EQ(scheduler::durationMinutes(text), minutes) << text;
}

}  // namespace
