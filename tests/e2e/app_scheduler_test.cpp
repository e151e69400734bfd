// Scheduled events run by the real program: the minute's check is called with chosen times
// (the clock the timer would read), on the program's own database, player and recorder.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "recording/recorder.h"
#include "scheduler/schedule_run.h"
#include "storage/database.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace apptest {
namespace {

class AppScheduler : public AppSession {
protected:
    void SetUp() override {
        AppSession::SetUp();
        scheduler::resetRunState();
    }
    void TearDown() override {
        AppSession::TearDown();
        scheduler::resetRunState();
    }

    int addEvent(const std::string& name, int action, const std::string& source, std::int64_t when, int duration = 0,
                 int stopAction = 0, int repeat = 0) {
        db::ScheduledEvent e;
        e.name = name;
        e.action = action;
        e.sourceType = 0;
        e.sourcePath = source;
        e.scheduledTime = when;
        e.repeatType = repeat;
        e.duration = duration;
        e.stopAction = stopAction;
        const int id = db::AddEvent(e);
        EXPECT_GT(id, 0);
        return id;
    }

    // What was said so far, for a failure's message.
    std::string said() const {
        std::string all;
        for (const auto& t : spokenTexts()) all += "[" + t + "] ";
        return all;
    }

    // Utterances that contain `text`.
    int timesSaid(const std::string& text) const {
        int n = 0;
        for (const auto& t : spokenTexts()) n += t.find(text) != std::string::npos;
        return n;
    }

    static std::optional<db::ScheduledEvent> eventById(int id) {
        for (const auto& e : db::ListEvents())
            if (e.id == id) return e;
        return std::nullopt;
    }
};

// A Recording event already due: muted playback, a file being written, the event's name said;
// at its end (checked by the wall clock) playback and the recording stop and unmute.
TEST_F(AppScheduler, DueRecordingEventRecordsMutedAndEnds) {
    const std::string media = makeSine("news.wav", 440, 120);
    ASSERT_TRUE(start({}));
    const std::int64_t now = std::time(nullptr);
    const int id = addEvent("Morning news", 1, media, now - 30, 1, 0);

    scheduler::checkSchedule(now);
    ASSERT_TRUE(waitForSaid("Scheduled event: Morning news")) << said();
    ASSERT_TRUE(waitForSaid("Recording started"));
    EXPECT_TRUE(engine::engine().muted);
    EXPECT_TRUE(recording::isRecording());
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying() && engine::currentPosition() > 1.5; }, 15));
    const long long from = outputBytes();
    ASSERT_TRUE(waitUntil([&] { return outputBytes() > from + 44100 * 8; }, 15));
    EXPECT_LT(outputPeak(from, outputBytes()), 1e-4f) << "the device hears nothing";
    ASSERT_TRUE(fs::exists(dir.file("recordings")));
    const auto file = fs::directory_iterator(dir.file("recordings"))->path();
    EXPECT_GT(fs::file_size(file), 44u) << "the recording has audio";

    const auto e = eventById(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->lastRun, now);
    EXPECT_FALSE(e->enabled) << "a Once event is switched off once run";

    scheduler::checkSchedule(now + 59);
    EXPECT_TRUE(recording::isRecording()) << "not over before its minute";
    scheduler::checkSchedule(now + 60);
    ASSERT_TRUE(waitForSaid("Scheduled event ended"));
    EXPECT_TRUE(waitForSaid("Recording stopped"));
    EXPECT_FALSE(recording::isRecording());
    EXPECT_FALSE(engine::engine().muted);
    EXPECT_FALSE(engine::isPlaying());
}

// One end timer: a later event's duration replaces an earlier one's; an event without a
// duration leaves it; a duration far beyond a timer's reach still ends at its wall-clock time.
TEST_F(AppScheduler, TheEndOfTimedEvents) {
    const std::string media = makeSine("tone.wav", 440, 30);
    ASSERT_TRUE(start({}));
    const std::int64_t now = std::time(nullptr);
    addEvent("Long", 0, media, now - 20, 10, 1);
    addEvent("Short", 0, media, now - 10, 2, 1);
    scheduler::checkSchedule(now);
    EXPECT_EQ(scheduler::runState().endAt, now + 120);
    EXPECT_EQ(scheduler::runState().pendingStopAction, 1);

    addEvent("Untimed", 0, media, now + 30);
    scheduler::checkSchedule(now + 30);
    ASSERT_TRUE(waitForSaid("Scheduled event: Untimed"));
    EXPECT_EQ(scheduler::runState().endAt, now + 120) << "the first end survives";
    scheduler::checkSchedule(now + 120);
    ASSERT_TRUE(waitForSaid("Scheduled playback ended"));
    EXPECT_EQ(scheduler::runState().endAt, 0);

    addEvent("Marathon", 0, media, now + 200, 100000, 1);
    scheduler::checkSchedule(now + 200);
    const std::int64_t end = now + 200 + 100000LL * 60;
    EXPECT_EQ(scheduler::runState().endAt, end);
    scheduler::checkSchedule(end - 1);
    EXPECT_EQ(scheduler::runState().endAt, end);
    scheduler::checkSchedule(end);
    EXPECT_EQ(scheduler::runState().endAt, 0);
    EXPECT_TRUE(waitUntil([&] { return timesSaid("Scheduled playback ended") == 2; }));
}

// An event whose time passed long ago runs once at the next check and is then due again only
// at its next time after now; one whose item cannot be opened counts as run.
TEST_F(AppScheduler, PastAndFailingEventsRunOnce) {
    const std::string media = makeSine("tone.wav", 440, 30);
    closeEveryMessageBox();
    ASSERT_TRUE(start({}));
    const std::int64_t now = std::time(nullptr);
    const int daily = addEvent("Old daily", 0, media, now - 10 * 86400 - 300, 0, 0, 1);
    const int dead = addEvent("Dead stream", 0, "http://127.0.0.1:9/stream", now - 60);
    scheduler::checkSchedule(now);
    ASSERT_TRUE(waitForSaid("Scheduled event: Old daily"));
    ASSERT_TRUE(waitForSaid("Scheduled event: Dead stream"));
    const auto d = eventById(daily);
    ASSERT_TRUE(d);
    EXPECT_GT(d->scheduledTime, now);
    EXPECT_LE(d->scheduledTime, now + 86400);
    EXPECT_EQ(d->lastRun, now);
    const auto gone = eventById(dead);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->lastRun, now);
    EXPECT_FALSE(gone->enabled);
    // Nothing of the two is due a minute later: neither starts again.
    scheduler::checkSchedule(now + 60);
    EXPECT_EQ(eventById(daily)->lastRun, now);
    EXPECT_EQ(eventById(dead)->lastRun, now);
}

}  // namespace
}  // namespace apptest
