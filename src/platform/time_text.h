// Times as text: durations as the player shows and speaks them, and moments in local time.
#pragma once

#include <cstdint>
#include <string>

namespace timetext {

// "m:ss" below one hour, "h:mm:ss" from one hour up; negative values count as 0 and fractions
// are truncated.
std::string formatDuration(double seconds);

// The moment `unixSeconds` in local time, through strftime's `format` (results of at most 63
// bytes); "" when the time cannot be converted.
std::string formatLocalTime(std::int64_t unixSeconds, const char* format);

}  // namespace timetext
