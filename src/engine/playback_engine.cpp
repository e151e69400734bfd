#include "engine/playback_engine.h"

namespace engine {

PlaybackEngine& engine() {
    static PlaybackEngine instance;
    return instance;
}

EngineHooks& hooks() {
    static EngineHooks instance;
    return instance;
}

}  // namespace engine
