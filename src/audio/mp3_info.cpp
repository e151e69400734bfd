#include "audio/mp3_info.h"

namespace audio::detail {
namespace {

std::uint32_t be32(std::string_view s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}

}  // namespace

std::int64_t mp3ExactLength(std::string_view head) {
    // Only the first 4 KiB is searched.
    head = head.substr(0, 4096);
    // The first frame header.
    std::size_t sync = 0;
    // Scans for the 11 set sync bits that start a frame header.
    while (sync + 4 <= head.size() && !(std::uint8_t(head[sync]) == 0xff && (std::uint8_t(head[sync + 1]) & 0xe0) == 0xe0))
        ++sync;
    if (sync + 4 > head.size()) return -1;
    const int version = (std::uint8_t(head[sync + 1]) >> 3) & 3;  // 3 = MPEG-1
    const int layer = (std::uint8_t(head[sync + 1]) >> 1) & 3;    // 1 = layer III
    if (layer != 1) return -1;
    // MPEG-1 layer III frames hold 1152 samples; the other versions hold 576.
    const std::int64_t perFrame = version == 3 ? 1152 : 576;
    std::size_t x = head.find("Xing", sync);
    // The tag must begin within 64 bytes of the sync. "Info" is tried when "Xing" is absent or too
    // far away.
    if (x == std::string_view::npos || x > sync + 64) x = head.find("Info", sync);
    if (x == std::string_view::npos || x > sync + 64 || x + 8 > head.size()) return -1;
    const std::uint32_t flags = be32(head, x + 4);
    std::size_t p = x + 8;
    // Flag bit 1 means a frame count follows, and without it there is no length.
    if (!(flags & 1) || p + 4 > head.size()) return -1;
    const std::int64_t frames = be32(head, p);
    p += 4;
    // Skips the optional byte count, the 100-byte table of contents and the quality field to reach
    // the encoder tag.
    if (flags & 2) p += 4;
    if (flags & 4) p += 100;
    if (flags & 8) p += 4;
    if (p + 24 > head.size()) return -1;
    const std::string_view encoder = head.substr(p, 4);
    if (encoder != "LAME" && encoder != "Lavc" && encoder != "Lavf") return -1;
    // Delay and padding are two 12-bit fields packed into bytes 21 to 23 after the tag start.
    const int delay = (std::uint8_t(head[p + 21]) << 4) | (std::uint8_t(head[p + 22]) >> 4);
    const int padding = ((std::uint8_t(head[p + 22]) & 0x0f) << 8) | std::uint8_t(head[p + 23]);
    // For example, 100 MPEG-1 frames with delay 576 and padding 1000 give 115200 − 1576 = 113624.
    const std::int64_t length = frames * perFrame - delay - padding;
    return length > 0 ? length : -1;
}

}  // namespace audio::detail
