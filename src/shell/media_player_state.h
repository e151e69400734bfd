// The player as the desktop's media controls show it, gathered from the engine.
#pragma once

#include "platform/desktop/mpris_service.h"

namespace shell {

hotkeys::MediaPlayerState mediaPlayerState();

}  // namespace shell
