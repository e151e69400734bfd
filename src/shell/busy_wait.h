// Long operations that the user waits for (opening an internet stream, ...) run on a worker
// thread while the window keeps painting and stays readable by the screen reader. Keys and
// clicks are held back, except Escape, which stops the wait.
#pragma once

#include <functional>
#include <string>

namespace shell {

// Runs `work` on a worker thread and waits for it; when that takes more than about a second,
// `startedText` (when not empty) is spoken. Returns true when the work finished, false when
// the user pressed Escape (which is spoken as "Cancelled") or the window is closing. `cancel`
// is then called here, on the UI thread, to make the work stop early; the work may still run
// after the return, so it must own everything it touches. The worker is an owned thread
// (owned_threads.h): at exit `cancel` is called again and the work is waited for, within a
// bound. Once the program is closing no work starts and the wait returns false at once.
bool waitForWork(std::function<void()> work, std::function<void()> cancel, const std::string& startedText);

// True while a wait is in progress (the window defers closing until it ends).
bool waitingForWork();
// Ends the current wait as if Escape had been pressed.
void cancelWork();

}  // namespace shell
