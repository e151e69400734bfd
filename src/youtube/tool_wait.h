// A tool run that the user waits for: the run goes to a worker while the window keeps
// painting and only Escape is taken, which cancels it (the shell's wait for work, through the
// engine's hook).
#pragma once

#include "net/cancel_token.h"

#include <functional>
#include <string>

namespace youtube {

// Runs `work` on a worker and waits for it; `startedText` is spoken when that takes more than
// about a second. `work` gets the flag that Escape sets (pass it to runTool) and must own
// everything it touches: after a cancel it may still run for a moment. False when cancelled.
bool waitForTool(std::function<void(const net::CancelToken& cancel)> work, const std::string& startedText);

}  // namespace youtube
