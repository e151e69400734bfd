// Playlist files met while resolving a station: URLs that name one, the first stream of one,
// and all the streams of one with their labels. Text is UTF-8.
#pragma once

#include "radio/station.h"

#include <string>
#include <string_view>
#include <vector>

namespace radio {

// The path (before any "?") ends with ".m3u", ".pls" or ".m3u8", ignoring case.
bool isPlaylistUrl(std::string_view url);

// The first stream of a playlist body: PLS's File1 when the body is a PLS with a non-blank
// File1, else the first line starting "http" that is not a comment; "" when none.
std::string firstStreamOf(std::string_view body);

// Every stream of a playlist body with its label: a PLS's File1..File20 (gaps allowed) titled
// by Title<n> or "Stream <n>"; when that gives nothing, an M3U's "http" lines titled by the
// preceding #EXTINF or "Stream <k>".
std::vector<StreamChoice> streamListOf(std::string_view body);

}  // namespace radio
