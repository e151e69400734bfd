// Which entries are audio, video or playlist files, judged by extension.
#pragma once

#include <string_view>

namespace playlist {

// `extension` (with its dot) lower-cased and compared with the members of each set.
bool isAudioExtension(std::string_view extension);     // .mp3 .wav .ogg .oga .flac .m4a ...
bool isVideoExtension(std::string_view extension);     // .mp4 .mkv .avi .mov .webm ...
bool isPlaylistExtension(std::string_view extension);  // .m3u .m3u8 .pls

bool isPlaylistFile(std::string_view path);
bool hasAudioExtension(std::string_view path);
bool hasVideoExtension(std::string_view path);

}  // namespace playlist
