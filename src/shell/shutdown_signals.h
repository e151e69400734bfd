// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C, a logout) close the program through its exit
// sequence, as File > Exit does, so the queue, the position and the settings are saved.
//
// The handlers are installed first thing in main, before any library could install its own
// (SDL is told not to); a signal that arrives before the event loop runs is kept and acted on
// as soon as any event loop (a nested one included) runs.
#pragma once

#include <functional>

namespace shell {

// Installs the handlers. Call before anything else in main.
void installShutdownSignals();
// Once the application object exists: `onSignal` runs on the UI thread, from the event loop,
// for every signal received (those received before this call included).
void watchShutdownSignals(std::function<void()> onSignal);

}  // namespace shell
