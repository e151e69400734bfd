// The answers of the station directories, read with real parsers: RadioBrowser's and
// iHeartRadio's JSON, TuneIn's OPML. Bodies are UTF-8 (undeclared non-UTF-8 XML is read as
// Windows-1252); values come out decoded. Anything malformed, too deeply nested or of another
// shape gives an empty list.
#pragma once

#include "radio/station.h"

#include <string>
#include <string_view>
#include <vector>

namespace radio {

// RadioBrowser's station array: name, url_resolved (else url), country, codec, bitrate; hits
// without a name or a URL are left out.
std::vector<StationResult> parseRadioBrowserStations(std::string_view body);

// RadioBrowser's country array: the non-empty names, in the order received.
std::vector<std::string> parseCountryNames(std::string_view body);

// TuneIn's OPML: every outline of type "audio" with a text and a URL, in document order.
std::vector<StationResult> parseTuneInOutlines(std::string_view body);

// iHeartRadio's hits (the "hits" array, else "stations"/"results", else "stations"): name (or
// description) prefixed "CALL - " by call letters it lacks, id, "city, state".
std::vector<StationResult> parseIHeartStations(std::string_view body);
// True when the body has a "hits" key anywhere (the first search's answer shape).
bool hasIHeartHits(std::string_view body);

// iHeartRadio's station answer: the streams of its "streams" object, in the fixed key order
// with their labels, without repeated URLs.
std::vector<StreamChoice> parseIHeartStreams(std::string_view body);

}  // namespace radio
