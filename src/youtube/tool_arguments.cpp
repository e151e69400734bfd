/*
 * Builds the argument vectors for every tool run. Queries and ids pass through sanitizeArgument,
 * and each download names its output file by a template whose literal folder/stem part has its '%'
 * doubled.
 */
#include "youtube/tool_arguments.h"

#include "youtube/addresses.h"

namespace youtube {
namespace {

// The tool reads '/' as fallbacks in order: the first alternative the video offers is taken.
constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140";

}  // namespace

std::string templateLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        // Example: "50%" becomes "50%%", which the tool writes out as "50%".
        if (c == '%') out.push_back('%');
    }
    return out;
}

Arguments versionArguments() { return {"--version"}; }

Arguments searchArguments(std::string_view query, int count) {
    return {"--flat-playlist", "--dump-json", "ytsearch" + std::to_string(count) + ":" + sanitizeArgument(query)};
}

Arguments playlistArguments(std::string_view playlistId) {
    return {"--flat-playlist", "--dump-json", playlistUrl(sanitizeArgument(playlistId))};
}

Arguments downloadArguments(DownloadUse use, const std::string& folder, const std::string& stem, std::string_view videoId) {
    Arguments a {"-f", kAudioFormat, "--no-playlist", "--no-progress", "--no-warnings", "--quiet"};
    switch (use) {
    case DownloadUse::kCache: a.push_back("--embed-chapters"); break;
    // The cache download may replace a file already there; the refresh and the Download button
    // keep an existing file.
    case DownloadUse::kCacheRefresh: a.insert(a.end(), {"--embed-chapters", "--no-overwrites"}); break;
    case DownloadUse::kDownloadButton: a.insert(a.end(), {"--no-overwrites", "--embed-chapters"}); break;
    }
    // Only folder/stem is escaped, so ".%(ext)s" stays a template field that the tool fills with
    // the extension it chose.
    a.insert(a.end(), {"-o", templateLiteral(folder + "/" + stem) + ".%(ext)s", watchUrl(sanitizeArgument(videoId))});
    return a;
}

}  // namespace youtube
