// What the station directories give: search hits and the playable streams of a station.
#pragma once

#include <string>
#include <vector>

namespace radio {

// The order of the dialog's source combo.
enum class StationSource { kRadioBrowser = 0, kTuneIn = 1, kIHeart = 2 };

struct StationResult {
    std::string name;
    std::string url;        // stream or tune URL (RadioBrowser, TuneIn); empty for iHeartRadio
    std::string stationId;  // iHeartRadio's station id; empty otherwise
    std::string detail;     // country, TuneIn's subtext, or "city, state"
    std::string codec;      // RadioBrowser's codec; kept, never shown
    int bitrate = 0;        // kbit/s, 0 = not given
    StationSource source = StationSource::kRadioBrowser;
};

struct StreamChoice {
    std::string url;
    std::string label;
};

// The results list's row: "name (detail) [128k]", the parts present.
std::string resultRow(const StationResult& result);

}  // namespace radio
