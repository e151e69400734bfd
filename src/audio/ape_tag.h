// The APE tag (version 1 or 2) at the end of a file, where MP3 files may carry one, before an
// ID3v1 tag if one follows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace audio::detail {

// "key=value" for every text item, in the tag's order; an item holding a list of values gives
// one entry per value. Nothing when the file does not end with an APE tag.
std::optional<std::vector<std::string>> readApeTag(const std::string& path);

}  // namespace audio::detail
