/*
 * Keeps three fixed lists of lower-case extensions. The path helpers take the extension with
 * pathtext::fileExtension and look it up, so ".mp4" counts as video and never as audio here.
 */
#include "playlist/media_types.h"

#include "platform/path_text.h"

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

template <std::size_t N>
bool inSet(const std::array<std::string_view, N>& set, std::string_view extension) {
    // Empty extensions and ones over 8 characters are refused before lower-casing. Otherwise
    // ".FLAC" becomes ".flac" and matches by a linear search.
    if (extension.empty() || extension.size() > 8) return false;
    const std::string lower = pathtext::asciiLower(extension);
    return std::find(set.begin(), set.end(), lower) != set.end();
}

}  // namespace

bool isAudioExtension(std::string_view extension) { return inSet(kAudio, extension); }
bool isVideoExtension(std::string_view extension) { return inSet(kVideo, extension); }
bool isPlaylistExtension(std::string_view extension) { return inSet(kPlaylist, extension); }

bool isPlaylistFile(std::string_view path) { return isPlaylistExtension(pathtext::fileExtension(path)); }
bool hasAudioExtension(std::string_view path) { return isAudioExtension(pathtext::fileExtension(path)); }
bool hasVideoExtension(std::string_view path) { return isVideoExtension(pathtext::fileExtension(path)); }

}  // namespace playlist
