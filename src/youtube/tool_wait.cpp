#include "youtube/tool_wait.h"

#include "engine/playback_engine.h"

#include <memory>

namespace youtube {

bool waitForTool(std::function<void(const std::atomic<bool>& cancel)> work, const std::string& startedText) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto run = [cancel, work = std::move(work)] { work(*cancel); };
    const auto& wait = engine::hooks().waitForWork;
    if (!wait) {
        run();
        return true;
    }
    return wait(run, [cancel] { *cancel = true; }, startedText);
}

}  // namespace youtube
