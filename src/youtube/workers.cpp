/*
 * Runs the work on a thread-owner worker and gives it a token that the owner's stop callback
 * cancels.
 */
#include "youtube/workers.h"

#include "platform/owned_threads.h"

namespace youtube {

bool startWorker(std::function<void(const net::CancelToken& stop)> work) {
    const net::CancelToken stop;
    return threads::start(
        threads::Kind::kWorker, [stop, work = std::move(work)] { work(stop); }, [stop] { stop.cancel(); });
}

}  // namespace youtube
