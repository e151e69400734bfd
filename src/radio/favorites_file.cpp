/*
 * Reads favorites from M3U and PLS playlist files and writes them out as M3U. readFavoritesFile
 * loads the whole file under the playlist size cap and picks a parser by extension. Both parsers
 * keep only http and https entries and pass each value through textenc::legacyToUtf8 before it is
 * used. favoritesM3u writes favorites in the M3U shape that parseFavoritesM3u reads back.
 */
#include "radio/favorites_file.h"

#include "platform/path_text.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"
#include "playlist/line_reader.h"
#include "playlist/playlist_file.h"
#include "storage/ini_file.h"

#include <algorithm>
#include <sstream>

namespace radio {
namespace {

// LineReader marks lines longer than this as overlong, and the parser skips them.
constexpr std::size_t kMaxLineBytes = 4095;
constexpr std::size_t kMaxPlsUrlChars = 4096;    // values read into buffers of this many characters
constexpr std::size_t kMaxPlsTitleChars = 512;

std::string_view trimLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

bool isWebUrl(std::string_view text) {
    return pathtext::startsWithNoCase(text, "http://") || pathtext::startsWithNoCase(text, "https://");
}

bool isStreamUrl(std::string_view text) { return pathtext::isUrl(text); }

std::vector<NamedUrl> parseFavoritesM3u(std::string_view bytes) {
    // Without removing the byte-order mark, the first line would start neither with "#" nor with
    // "http" and would be dropped.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::istringstream in{std::string(bytes)};
    playlist::LineReader reader(in, kMaxLineBytes);
    std::vector<NamedUrl> out;
    std::string raw;
    bool overlong = false;
    std::string pending;
    while (reader.next(raw, overlong)) {
        if (overlong) continue;
        const std::string_view trimmed = trimLine(raw);
        if (trimmed.empty()) continue;
        const std::string line = textenc::legacyToUtf8(trimmed);
        // Example: "#EXTINF:-1,Jazz FM" sets the pending title to "Jazz FM". An #EXTINF line
        // without a comma leaves any earlier pending title in place.
        if (line.rfind("#EXTINF:", 0) == 0) {
            const std::size_t comma = line.find(',');
            if (comma != std::string::npos) pending = std::string(trimLine(std::string_view(line).substr(comma + 1)));
        } else if (line[0] == '#') {
            continue;
        } else if (isWebUrl(line)) {
            // The title is consumed by this URL, so the next URL without its own #EXTINF is named
            // by itself.
            out.emplace_back(pending.empty() ? line : pending, line);
            pending.clear();
        } else {
            // A line that is neither a comment nor a web URL clears the title, so it cannot attach
            // to a later URL.
            pending.clear();
        }
    }
    return out;
}

std::vector<NamedUrl> parseFavoritesPls(std::string_view bytes) {
    const storage::IniFile ini = storage::IniFile::parse(bytes);
    std::vector<NamedUrl> out;
    // Reading stops at the first missing or empty File<n>, while a non-web entry is only skipped.
    // Example: File1=http, File2=rtsp, File3=http gives entries 1 and 3. With File2 absent, only
    // entry 1 is read.
    for (int i = 1; i <= playlist::kMaxPlsEntries; ++i) {
        const std::string n = std::to_string(i);
        const std::string url = textenc::legacyToUtf8(ini.getString("playlist", "File" + n, "", kMaxPlsUrlChars));
        if (url.empty()) break;
        if (!isWebUrl(url)) continue;
        const std::string title = textenc::legacyToUtf8(ini.getString("playlist", "Title" + n, "", kMaxPlsTitleChars));
        out.emplace_back(title.empty() ? url : title, url);
    }
    return out;
}

std::vector<NamedUrl> readFavoritesFile(const std::string& path) {
    std::string data;
    if (files::readWholeFile(path, playlist::kMaxPlaylistBytes, data) != files::Status::kOk) return {};
    // The dot must come after the last "/", so a dot in a directory name does not count. Example:
    // "Radio.PLS" is read as PLS, and "my.pls/list" is read as M3U.
    const std::size_t dot = path.rfind('.');
    const bool pls = dot != std::string::npos && path.find('/', dot) == std::string::npos &&
                     pathtext::equalsNoCase(std::string_view(path).substr(dot), ".pls");
    return pls ? parseFavoritesPls(data) : parseFavoritesM3u(data);
}

std::string favoritesM3u(const std::vector<db::FavoriteStation>& favorites) {
    std::string out = "\xEF\xBB\xBF#EXTM3U\r\n";
    // A line break inside a value would split its line and turn the rest into an entry.
    const auto oneLine = [](std::string text) {
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    // Each entry is written as "#EXTINF:-1," with the name, then the URL on the next line,
    // matching what parseFavoritesM3u reads.
    for (const db::FavoriteStation& f : favorites) out += "#EXTINF:-1," + oneLine(f.name) + "\r\n" + oneLine(f.url) + "\r\n";
    return out;
}

}  // namespace radio
