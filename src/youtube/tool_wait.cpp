/*
 * Runs a tool job on a worker through the engine's wait hook, with one cancel token shared by the
 * job and the Escape callback.
 */
#include "youtube/tool_wait.h"

#include "engine/playback_engine.h"


namespace youtube {

bool waitForTool(std::function<void(const net::CancelToken& cancel)> work, const std::string& startedText) {
    const net::CancelToken cancel;
    // The same token is captured by the job and by the cancel callback below.
    auto run = [cancel, work = std::move(work)] { work(cancel); };
    const auto& wait = engine::hooks().waitForWork;
    // With no hook installed, the work runs inline on the calling thread and always counts as
    // finished.
    if (!wait) {
        run();
        return true;
    }
    return wait(run, [cancel] { cancel.cancel(); }, startedText);
}

}  // namespace youtube
