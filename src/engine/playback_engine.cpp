#include "engine/playback_engine.h"

#include "engine/audio_backend.h"
#include "platform/ui_bridge.h"

namespace engine {
namespace {

PlaybackBackend* attached = nullptr;

}  // namespace

PlaybackBackend& backend() { return attached ? *attached : audioBackend(); }

void attachBackend(PlaybackBackend& b) {
    attached = &b;
    engine().parkedAtEnd = false;
    // The settings that decide how the next item starts are read on the UI thread.
    b.watchEnd([] { ui::postToMainWindow(ui::kMsgStreamEnded, 0, 0); });
}

PlaybackEngine& engine() {
    static PlaybackEngine instance;
    return instance;
}

EngineHooks& hooks() {
    static EngineHooks instance;
    return instance;
}

}  // namespace engine
