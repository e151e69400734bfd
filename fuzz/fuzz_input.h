// Helpers shared by the fuzz targets.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzinput {

// Stops the run (a crash libFuzzer reports) when a property does not hold.
inline void check(bool ok) {
    if (!ok) std::abort();
}

// The input cut at each '\n' (an empty last line included).
inline std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace fuzzinput
