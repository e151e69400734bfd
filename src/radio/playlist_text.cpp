/*
 * Reads playlist bodies met while resolving a station. Each reader works on a lower-cased copy of
 * the body to find keys, but slices values from the original so their case survives. PLS is tried
 * first, and line-based M3U reading is the fallback. isPlaylistUrl decides, from the URL alone,
 * whether the directory client should fetch and parse a URL as a playlist.
 */
#include "radio/playlist_text.h"

#include "platform/path_text.h"

#include <algorithm>

namespace radio {
namespace {

// A PLS is scanned for File1 through File20, and higher numbers are ignored.
constexpr int kMaxPlsStreams = 20;

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view stripBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value after `key` (found in the lower-cased copy) up to the line's end, blanks stripped.
std::string valueAfter(std::string_view body, const std::string& lowered, const std::string& key, bool* found = nullptr) {
    const std::size_t at = lowered.find(key);
    if (found) *found = at != std::string::npos;
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    const std::size_t end = body.find_first_of("\r\n", from);
    return std::string(stripBlanks(body.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from)));
}

// Ten is the length of "[playlist]". The section header is found anywhere in the body, in any
// case.
bool isPls(const std::string& lowered) { return lowered.size() >= 10 && lowered.find("[playlist]") != std::string::npos; }

// Lines split at LF, leading blanks and trailing blanks and CR removed, empty ones left out.
template <typename Visit>
void forEachLine(std::string_view body, Visit visit) {
    std::size_t at = 0;
    // The "<=" lets a final line without a trailing LF be visited. A visitor returning false stops
    // the walk. Example: "a\r\n\n b" visits "a" and then "b".
    while (at <= body.size()) {
        const std::size_t end = std::min(body.find('\n', at), body.size());
        std::string_view line = body.substr(at, end - at);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        if (!line.empty() && !visit(line)) return;
        at = end + 1;
    }
}

}  // namespace

bool isPlaylistUrl(std::string_view url) {
    const std::string path = pathtext::asciiLower(url.substr(0, url.find('?')));
    return (path.size() >= 5 && (endsWith(path, ".m3u") || endsWith(path, ".pls"))) ||
           (path.size() >= 6 && endsWith(path, ".m3u8"));
}

std::string firstStreamOf(std::string_view body) {
    const std::string lowered = pathtext::asciiLower(body);
    if (isPls(lowered) && lowered.find("file1=") != std::string::npos) {
        // When a PLS has a blank File1, reading falls through to the line scan below.
        std::string first = valueAfter(body, lowered, "file1=");
        if (!first.empty()) return first;
    }
    std::string found;
    forEachLine(body, [&](std::string_view line) {
        if (line.front() == '#') return true;
        // The "http" prefix covers https as well. The first such non-comment line ends the walk.
        if (line.size() > 3 && line.substr(0, 4) == "http") {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<StreamChoice> streamListOf(std::string_view body) {
    std::vector<StreamChoice> streams;
    const std::string lowered = pathtext::asciiLower(body);
    if (isPls(lowered)) {
        for (int i = 1; i <= kMaxPlsStreams; ++i) {
            const std::string n = std::to_string(i);
            std::string url = valueAfter(body, lowered, "file" + n + "=");
            // A missing File<n> is skipped rather than ending the loop. Example: File1 and File3
            // give "Stream 1" and "Stream 3" when they have no titles.
            if (url.empty()) continue;
            std::string title = valueAfter(body, lowered, "title" + n + "=");
            streams.push_back({std::move(url), title.empty() ? "Stream " + n : std::move(title)});
        }
        // A PLS header with no File entries falls through to M3U reading.
        if (!streams.empty()) return streams;
    }
    std::string pending;
    forEachLine(body, [&](std::string_view line) {
        // A "#EXTINF:" line without a comma clears the pending title.
        if (line.size() > 8 && line.substr(0, 8) == "#EXTINF:") {
            const std::size_t comma = line.find(',');
            pending = comma == std::string_view::npos ? std::string() : std::string(line.substr(comma + 1));
        } else if (line.front() != '#' && line.size() >= 4 && line.substr(0, 4) == "http") {
            streams.push_back({std::string(line),
                               pending.empty() ? "Stream " + std::to_string(streams.size() + 1) : pending});
            pending.clear();
        }
        return true;
    });
    return streams;
}

}  // namespace radio
