/*
 * Builds a results row such as "Name (France) [128k]", leaving out an empty detail and a zero
 * bitrate.
 */
#include "radio/station.h"

namespace radio {

std::string resultRow(const StationResult& result) {
    std::string row = result.name;
    if (!result.detail.empty()) row += " (" + result.detail + ")";
    if (result.bitrate > 0) row += " [" + std::to_string(result.bitrate) + "k]";
    return row;
}

}  // namespace radio
