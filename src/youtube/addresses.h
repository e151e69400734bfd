// YouTube addresses and the values taken from them: video ids, playlist ids, the watch and
// playlist page addresses, and the cleaning every value gets before it reaches the tool.
#pragma once

#include <string>
#include <string_view>

namespace youtube {

// The two host names that make a typed text a YouTube address.
inline constexpr std::string_view kWebHost = "youtube.com";
inline constexpr std::string_view kShortHost = "youtu.be";

// The text without the characters '"', '%', '&', '<', '>', '^' and '|'.
std::string sanitizeArgument(std::string_view text);

// A video id that may become part of a path, an address or an argument: 1 to 64 of
// A-Z a-z 0-9 '_' '-'. Playlist ids follow the same rule.
bool isValidVideoId(std::string_view id);

std::string watchUrl(std::string_view videoId);      // https://www.youtube.com/watch?v=ID
std::string playlistUrl(std::string_view playlistId);  // https://www.youtube.com/playlist?list=ID

// Whether a typed text names YouTube at all (contains either host name, exact case).
bool looksLikeYouTubeAddress(std::string_view text);

enum class AddressKind { kNone, kVideo, kPlaylist, kChannel };
struct ParsedAddress {
    AddressKind kind = AddressKind::kNone;
    std::string id;
};
// The first rule that applies: "list=" (playlist), "/channel/" or "/@" (channel), "v=" (video),
// the short host followed by '/' (video). An empty id, or a video or playlist id that is not
// valid, gives kNone.
ParsedAddress parseYouTubeAddress(std::string_view text);

}  // namespace youtube
