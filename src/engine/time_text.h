// Time texts: "m:ss" below one hour, "h:mm:ss" from one hour up; negative values count as 0
// and fractions are truncated.
#pragma once

#include <optional>
#include <string>

namespace engine {

std::string formatDuration(double seconds);

// Parses what the user typed into Jump to Time, first match wins: "h:m:s", "m:s", then plain
// seconds (fractions allowed). Empty when nothing parses.
std::optional<double> parseTimeText(const std::string& text);

}  // namespace engine
