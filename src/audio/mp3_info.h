// The exact length of an MP3 file from its Xing/Info frame and LAME tag: the frame count less
// the encoder delay and padding, which FFmpeg's decoder trims but its duration includes.
#pragma once

#include <cstdint>
#include <string>

namespace audio::detail {

// Frames of audio the file decodes to, or -1 when it has no Xing/Info frame with a frame count
// and a LAME tag. `offset` is where the audio starts (after an ID3v2 block).
std::int64_t mp3ExactLength(const std::string& path, std::size_t offset);

}  // namespace audio::detail
