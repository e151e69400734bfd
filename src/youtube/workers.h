// The YouTube background work (the next page of results, the download behind a stream, cache
// refreshes, the tool's self-update): threads owned here and joined at exit.
#pragma once

#include "net/cancel_token.h"

#include <functional>

namespace youtube {

// Starts `work` on a thread of its own. `stop` is set when the program ends (pass it to
// runTool). False when no thread could be made or the program is ending (`work` is not run).
bool startWorker(std::function<void(const net::CancelToken& stop)> work);

// At exit: stops the tool runs in progress, tells every worker to stop and joins them all.
// Workers started afterwards are refused.
void joinWorkers();
// For tests: workers may start again after joinWorkers().
void allowWorkersAgain();

}  // namespace youtube
