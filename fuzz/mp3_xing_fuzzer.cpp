// libFuzzer target: the exact length of an MP3 from its Xing/Info frame and LAME tag, over
// arbitrary bytes as the start of the audio.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "audio/mp3_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int64_t frames = audio::detail::mp3ExactLength(std::string_view(reinterpret_cast<const char*>(data), size));
    if (frames == 0 || frames < -1) std::abort();
    return 0;
}
