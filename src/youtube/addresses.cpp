/*
 * Builds and takes apart YouTube addresses by plain substring search rather than URL parsing. An
 * id is read between a marker and the next stop character, then checked against a 1 to 64
 * character set. sanitizeArgument drops a fixed set of punctuation from a value.
 */
#include "youtube/addresses.h"

namespace youtube {
namespace {

// The text after the first `marker`, up to the first of `stops` (or the end).
std::string valueAfter(std::string_view text, std::string_view marker, std::string_view stops) {
    // Example: text 'a?v=abc&t=1' with marker 'v=' and stops '&# ' gives 'abc'; without the marker
    // the result is empty.
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = text.substr(at + marker.size());
    // When no stop is found, find_first_of gives npos and substr takes the rest to the end.
    return std::string(rest.substr(0, rest.find_first_of(stops)));
}

}  // namespace

std::string sanitizeArgument(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (std::string_view("\"%&<>^|").find(c) == std::string_view::npos) out.push_back(c);
    return out;
}

bool isValidVideoId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string watchUrl(std::string_view videoId) {
    return "https://www.youtube.com/watch?v=" + std::string(videoId);
}

std::string playlistUrl(std::string_view playlistId) {
    return "https://www.youtube.com/playlist?list=" + std::string(playlistId);
}

bool looksLikeYouTubeAddress(std::string_view text) {
    return text.find(kWebHost) != std::string_view::npos || text.find(kShortHost) != std::string_view::npos;
}

ParsedAddress parseYouTubeAddress(std::string_view text) {
    const auto checked = [](AddressKind kind, std::string id) {
        // Channel ids need only be non-empty, while video and playlist ids must also pass
        // isValidVideoId.
        if (id.empty() || (kind != AddressKind::kChannel && !isValidVideoId(id))) return ParsedAddress {};
        return ParsedAddress {kind, std::move(id)};
    };
    // Order matters: a watch address carrying 'list=' is taken as a playlist. Example:
    // '.../watch?v=abc&list=PL1' gives kPlaylist 'PL1'.
    if (text.find("list=") != std::string_view::npos)
        return checked(AddressKind::kPlaylist, valueAfter(text, "list=", "&# "));
    for (std::string_view marker : {"/channel/", "/@"})
        if (text.find(marker) != std::string_view::npos)
            return checked(AddressKind::kChannel, valueAfter(text, marker, "/?# "));
    if (text.find("v=") != std::string_view::npos) return checked(AddressKind::kVideo, valueAfter(text, "v=", "&# "));
    const std::string shortPrefix = std::string(kShortHost) + "/";
    if (text.find(shortPrefix) != std::string_view::npos)
        return checked(AddressKind::kVideo, valueAfter(text, shortPrefix, "?# "));
    return {};
}

}  // namespace youtube
