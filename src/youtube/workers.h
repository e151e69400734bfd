// The YouTube background work (the next page of results, the download behind a stream, cache
// refreshes, the tool's self-update), on worker threads of the thread owner
// (platform/owned_threads.h): at exit the owner sets each one's stop flag, which kills a tool
// run in progress and cancels a transfer, and waits for them with the program's other workers.
#pragma once

#include "net/cancel_token.h"

#include <functional>

namespace youtube {

// Starts `work` on a worker thread. `stop` is set when the program ends (pass it to runTool
// and to network requests). False when no thread could be made or the program is ending
// (`work` is not run).
bool startWorker(std::function<void(const net::CancelToken& stop)> work);

}  // namespace youtube
