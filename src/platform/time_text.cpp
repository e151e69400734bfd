/*
 * Formats durations and local times into fixed stack buffers and returns them as strings.
 */
#include "platform/time_text.h"

#include <cstdio>
#include <ctime>

namespace timetext {

std::string formatDuration(double seconds) {
    const long long s = seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[48];
    // Example: 3725 seconds gives 1:02:05 (3725 / 3600 = 1, 3725 / 60 = 62 and 62 % 60 = 2, 3725 %
    // 60 = 5).
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::string formatLocalTime(std::int64_t unixSeconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    char text[64] = "";
    // A failed conversion leaves the buffer at its empty initial value.
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace timetext
