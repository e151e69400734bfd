/*
 * Runs scheduled events from two timer callbacks that share one process-wide RunState and the
 * installed EndTimer. checkSchedule first ends an expired timed event. For each due event it then
 * records the last run, starts playback and/or recording, and sets endAt and arms the end timer
 * when the event has a duration. Last, it moves a repeating event to its next future start or
 * disables a one-time one. Both callbacks lead to endScheduledEvent, which clears endAt, undoes a
 * scheduled mute and applies the pending stop action.
 */
#include "scheduler/schedule_run.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "recording/recorder.h"
#include "scheduler/next_time.h"
#include "storage/database.h"

#include <algorithm>
#include <climits>

namespace scheduler {
namespace {

RunState& state() {
    static RunState s;
    return s;
}

EndTimer& endTimer() {
    static EndTimer t;
    return t;
}

// The end timer runs for what is left until `endAt`, at most what a timer can hold; when it
// fires early for that reason it is started again for the rest.
void armEndTimer(std::int64_t now) {
    // Milliseconds from now to endAt, never negative. The clamp below means a 30-day event
    // (2,592,000,000 ms) arms for about 24.8 days, and endTimerFired then rearms for the rest.
    const std::int64_t left = std::max<std::int64_t>(0, state().endAt - now) * 1000;
    if (endTimer().start) endTimer().start(static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
}

void endScheduledEvent() {
    RunState& s = state();
    if (endTimer().stop) endTimer().stop();
    s.endAt = 0;
    // The mute is undone before, and regardless of, the stop action.
    if (s.scheduledMute) {
        engine::setMuted(false);
        s.scheduledMute = false;
    }
    switch (s.pendingStopAction) {
        case kStopBoth:
            engine::stopPlayback();
            recording::stopRecording();
            speech::speak(i18n::tr("Scheduled event ended"), true);
            break;
        case kStopPlayback:
            engine::stopPlayback();
            speech::speak(i18n::tr("Scheduled playback ended"), true);
            break;
        case kStopRecording:
            if (recording::isRecording()) {
                recording::stopRecording();
                speech::speak(i18n::tr("Scheduled recording ended"), true);
            }
            break;
        default: break;
    }
}

void startEvent(const db::ScheduledEvent& e) {
    // An action outside 0-2 starts nothing, yet checkSchedule still announces and reschedules the
    // event.
    if (e.action < kActionPlay || e.action > kActionBoth) return;
    playlist::queue().replaceItems({playlist::QueueEntry(e.sourcePath)});
    if (e.action == kActionRecord) {
        engine::setMuted(true);
        state().scheduledMute = true;
    }
    player::playItem(0, true);
    if (e.action != kActionPlay && !recording::isRecording()) recording::toggleRecording();
}

}  // namespace

void installEndTimer(EndTimer timer) { endTimer() = std::move(timer); }

const RunState& runState() { return state(); }

void resetRunState() { state() = RunState {}; }

void checkSchedule(std::int64_t now) {
    if (state().endAt != 0 && now >= state().endAt) endScheduledEvent();
    for (const db::ScheduledEvent& e : db::ListDueEvents(now)) {
        db::SetEventLastRun(e.id, now);
        startEvent(e);
        if (e.duration > 0) {
            state().pendingStopAction = e.stopAction;
            state().endAt = now + static_cast<std::int64_t>(e.duration) * 60;
            armEndTimer(now);
        }
        speech::speak(i18n::tr("Scheduled event:") + " " + e.name, true);
        // nextStartAfter passes over every start already gone by, so an event missed for days
        // fires once and then waits for its next future time.
        if (e.repeatType != kOnce) db::SetEventTime(e.id, nextStartAfter(e.scheduledTime, e.repeatType, now));
        else db::SetEventEnabled(e.id, false);
    }
}

void endTimerFired(std::int64_t now) {
    if (state().endAt == 0) {
        if (endTimer().stop) endTimer().stop();
        return;
    }
    if (now < state().endAt) armEndTimer(now);
    else endScheduledEvent();
}

}  // namespace scheduler
