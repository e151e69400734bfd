// The one place commands and posted messages are carried out.
#pragma once

#include "platform/ui_bridge.h"

#include <cstdint>

namespace shell {

// Carries out command `id`; `lParam` is its extra value (for Next: non-zero = load paused).
void dispatchCommand(int id, std::intptr_t lParam);
// Handles a message posted to the main window. A payload stays the message's: a handler reads
// it (payloadAs) or moves its value out, and the message frees what is left.
void handleMessage(const ui::WindowMessage& message);

}  // namespace shell
