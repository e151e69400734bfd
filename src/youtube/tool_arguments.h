// The argument lists of every yt-dlp run. Values are cleaned (sanitizeArgument) and ids
// checked before they get here; literal parts of an output template have their '%' doubled,
// which the tool reads as one '%'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace youtube {

using Arguments = std::vector<std::string>;

Arguments versionArguments();                                     // --version
Arguments searchArguments(std::string_view query, int count);     // ytsearchN:query
Arguments playlistArguments(std::string_view playlistId);         // the playlist page

enum class DownloadUse { kCache, kCacheRefresh, kDownloadButton };
// `folder` and `stem` name the output file: folder/stem.<ext>, the extension chosen by the tool.
Arguments downloadArguments(DownloadUse use, const std::string& folder, const std::string& stem,
                            std::string_view videoId);

// `text` with every '%' doubled.
std::string templateLiteral(std::string_view text);

}  // namespace youtube
