// Tags inside the chunks of RIFF (WAV, RF64, BW64) and AIFF files: the first ID3v2 chunk
// ("id3 " or "ID3 ") and, in RIFF, the first LIST INFO chunk. Where a file holds several, the
// first is the one used.
#pragma once

#include <string>
#include <vector>

namespace audio::detail {

struct RiffTags {
    bool chunked = false;           // the file is RIFF or AIFF
    std::string id3v2;              // the ID3v2 tag of the first ID3 chunk, empty when none
    bool hasInfo = false;
    std::vector<std::string> info;  // "key=value": the usual names (INAM "title", IART "artist"...)
};

RiffTags readRiffTags(const std::string& path);

}  // namespace audio::detail
