// Long operations that the user waits for (opening an internet stream, ...) run on a worker
// thread while the window keeps painting and stays readable by the screen reader. Keys and
// clicks are held back, except Escape, which stops the wait.
#pragma once

#include <functional>

namespace shell {

// Runs `work` on a worker thread and waits for it. Returns true when it finished, false when
// the user pressed Escape or the window is closing; the work then finishes on its own and
// `abandoned` runs on the worker thread right after it, to release what the work produced.
bool waitForWork(std::function<void()> work, std::function<void()> abandoned);

// True while a wait is in progress (the window defers closing until it ends).
bool waitingForWork();
// Ends the current wait as if Escape had been pressed.
void cancelWork();

}  // namespace shell
