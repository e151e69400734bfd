// The one place commands and posted messages are carried out.
#pragma once

#include <cstdint>

namespace shell {

// Carries out command `id`; `lParam` is its extra value (for Next: non-zero = load paused).
void dispatchCommand(int id, std::intptr_t lParam);
// Handles a message posted to the main window. Pointer payloads are freed here.
void handleMessage(int message, std::intptr_t wParam, std::intptr_t lParam);

}  // namespace shell
