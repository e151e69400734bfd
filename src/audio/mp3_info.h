// The exact length of an MP3 file from its Xing/Info frame and LAME tag: the frame count less
// the encoder delay and padding, which FFmpeg's decoder trims but its duration includes.
#pragma once

#include <cstdint>
#include <string_view>

namespace audio::detail {

// Frames of audio the file decodes to, or -1 when it has no Xing/Info frame with a frame count
// and a LAME tag. `head` is the start of the audio (after an ID3v2 block); the first frame
// lies in its first 4 KiB.
std::int64_t mp3ExactLength(std::string_view head);

}  // namespace audio::detail
