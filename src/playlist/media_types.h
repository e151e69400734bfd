// Which entries are audio, video or playlist files, judged by extension, and the small path
// helpers every part of the queue uses.
#pragma once

#include <string>
#include <string_view>

namespace playlist {

// The text from the last '.' of the whole string to its end, dot included; "" without a dot.
// (A dot in a folder name counts when the file name has none.)
std::string_view fileExtension(std::string_view path);

// `extension` (with its dot) lower-cased and compared with the members of each set.
bool isAudioExtension(std::string_view extension);     // .mp3 .wav .ogg .oga .flac .m4a ...
bool isVideoExtension(std::string_view extension);     // .mp4 .mkv .avi .mov .webm ...
bool isPlaylistExtension(std::string_view extension);  // .m3u .m3u8 .pls

bool isPlaylistFile(std::string_view path);
bool hasAudioExtension(std::string_view path);
bool hasVideoExtension(std::string_view path);

// The text after the last '/' or '\' (the whole string when there is none).
std::string_view fileName(std::string_view entry);

// Entries beginning with "http://", "https://" or "ftp://", in any case.
bool isUrl(std::string_view entry);

// ASCII lower case; other bytes unchanged.
std::string asciiLower(std::string_view text);
// Comparisons that ignore ASCII case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace playlist
