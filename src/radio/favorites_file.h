// Favorites to and from playlist files: M3U/M3U8 and PLS read for import (http and https
// entries only, with their titles), M3U written for export.
#pragma once

#include "storage/database.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace radio {

using NamedUrl = std::pair<std::string, std::string>;  // name, URL

// The stations of an M3U text: "#EXTINF:" titles the next URL line (text after its first
// comma); a URL without a title is named by itself; lines that are neither clear the title.
// Lines are cut at NUL; overlong ones are skipped; non-UTF-8 lines are read as Windows-1252.
std::vector<NamedUrl> parseFavoritesM3u(std::string_view bytes);

// The stations of a PLS text: File1, File2, ... up to the first missing or empty one, each
// named by its Title<n> or by itself.
std::vector<NamedUrl> parseFavoritesPls(std::string_view bytes);

// The stations of the file at `path`: PLS for a ".pls" extension (any case), else M3U.
// Unreadable files, devices and files over the playlist size cap give none.
std::vector<NamedUrl> readFavoritesFile(const std::string& path);

// The export file's bytes: UTF-8 byte-order mark, "#EXTM3U", then "#EXTINF:-1,<name>" and the
// URL for each favorite, CR LF line ends.
std::string favoritesM3u(const std::vector<db::FavoriteStation>& favorites);

// "http://" or "https://", ignoring case.
bool isWebUrl(std::string_view text);
// A stream URL as the Add Station commands take it: http, https or ftp, ignoring case.
bool isStreamUrl(std::string_view text);

}  // namespace radio
