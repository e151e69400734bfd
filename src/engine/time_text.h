// Time texts: the shared duration format, and reading a typed time.
#pragma once

#include "platform/time_text.h"

#include <optional>
#include <string>

namespace engine {

using timetext::formatDuration;

// Parses what the user typed into Jump to Time, first match wins: "h:m:s", "m:s", then plain
// seconds (fractions allowed). Empty when nothing parses.
std::optional<double> parseTimeText(const std::string& text);

}  // namespace engine
