/*
 * Tries the patterns from most to fewest colons. "1:30" fails the first scan and gives 90, and
 * "1.5" falls through to 1.5.
 */
#include "engine/time_text.h"

#include <cstdio>

namespace engine {

std::optional<double> parseTimeText(const std::string& text) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3) return h * 3600.0 + m * 60.0 + s;
    if (std::sscanf(text.c_str(), "%d:%d", &m, &s) == 2) return m * 60.0 + s;
    double v = 0;
    if (std::sscanf(text.c_str(), "%lf", &v) == 1) return v;
    return std::nullopt;
}

}  // namespace engine
