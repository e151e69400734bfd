// The Vorbis comments of a FLAC file or of an Ogg stream, read from the file as it stores them.
// FFmpeg's view of them loses two things: the values of a repeated key are joined with ";",
// and well-formed CHAPTERnnn entries become container chapters while the others stay comments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace audio::detail {

// "key=value" entries in the file's order, each kept as stored: from a FLAC file's
// VORBIS_COMMENT block (after an ID3v2 tag if one leads), or from the first Vorbis, Opus, FLAC
// or Speex stream of an Ogg file. Pictures (METADATA_BLOCK_PICTURE) are left out. Nothing when
// the file is neither or its comments cannot be read.
std::optional<std::vector<std::string>> readVorbisComments(const std::string& path);

}  // namespace audio::detail
