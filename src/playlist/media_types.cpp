#include "playlist/media_types.h"

#include <algorithm>
#include <array>

namespace playlist {

namespace {

constexpr std::array<std::string_view, 17> kAudio = {
    ".mp3", ".wav", ".ogg", ".oga", ".flac", ".m4a", ".m4b", ".wma", ".aac",
    ".opus", ".aiff", ".ape", ".wv", ".mid", ".midi", ".dff", ".dsf"};
constexpr std::array<std::string_view, 17> kVideo = {
    ".mp4", ".mkv", ".avi", ".mov", ".webm", ".wmv", ".flv", ".ts", ".m2ts",
    ".vob", ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};
constexpr std::array<std::string_view, 3> kPlaylist = {".m3u", ".m3u8", ".pls"};

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
bool inSet(const std::array<std::string_view, N>& set, std::string_view extension) {
    if (extension.empty() || extension.size() > 8) return false;
    const std::string lower = asciiLower(extension);
    return std::find(set.begin(), set.end(), lower) != set.end();
}

}  // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

bool equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

std::string_view fileExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : path.substr(dot);
}

bool isAudioExtension(std::string_view extension) { return inSet(kAudio, extension); }
bool isVideoExtension(std::string_view extension) { return inSet(kVideo, extension); }
bool isPlaylistExtension(std::string_view extension) { return inSet(kPlaylist, extension); }

bool isPlaylistFile(std::string_view path) { return isPlaylistExtension(fileExtension(path)); }
bool hasAudioExtension(std::string_view path) { return isAudioExtension(fileExtension(path)); }
bool hasVideoExtension(std::string_view path) { return isVideoExtension(fileExtension(path)); }

std::string_view fileName(std::string_view entry) {
    const std::size_t sep = entry.find_last_of("/\\");
    return sep == std::string_view::npos ? entry : entry.substr(sep + 1);
}

bool isUrl(std::string_view entry) {
    return startsWithNoCase(entry, "http://") || startsWithNoCase(entry, "https://") ||
           startsWithNoCase(entry, "ftp://");
}

}  // namespace playlist
