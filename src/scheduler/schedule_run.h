// Running scheduled events: the check every minute (timer 402) starts the due ones, and the
// end of a timed event (timer 403, one-shot) stops what the event asks. The end is also kept
// as a wall-clock time and checked at every minute's check: a timer does not run while the
// machine sleeps, and a long duration does not fit a timer's milliseconds. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace scheduler {

enum Action : int { kActionPlay = 0, kActionRecord = 1, kActionBoth = 2 };
enum StopAction : int { kStopBoth = 0, kStopPlayback = 1, kStopRecording = 2 };

// The end timer (403) of the main window: (re)started for `ms` milliseconds, or stopped.
struct EndTimer {
    std::function<void(int ms)> start;
    std::function<void()> stop;
};
void installEndTimer(EndTimer timer);

// The scheduler's process-wide state.
struct RunState {
    int pendingStopAction = kStopBoth;  // of the last event that set the end timer
    bool scheduledMute = false;         // a Recording event muted playback
    std::int64_t endAt = 0;             // wall-clock end of the timed event, 0 = none
};
const RunState& runState();

// Timer 402: ends a timed event whose end has passed, then starts every event due at `now`,
// earliest first (each replacing the playlist of the one before).
void checkSchedule(std::int64_t now);
// Timer 403: ends the timed event when its end has come, else waits for the rest of it.
void endTimerFired(std::int64_t now);

// For tests: forgets the state (a new window in the same process).
void resetRunState();

}  // namespace scheduler
