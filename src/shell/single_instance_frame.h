// The frames of the single-instance hand-off, written and read on bytes alone (no socket), so
// that the reader is tested and fuzzed by itself.
//
// A frame: kind (1 byte), path length (4 bytes, big-endian), path (UTF-8). Kinds 1 and 2 carry
// a non-empty path without NUL bytes, kind 3 no path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

enum HandoffKind : int { kOpenFirst = 1, kOpenMore = 2, kActivate = 3 };

// No path is this long; a longer frame is refused before it is buffered.
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;

std::string handoffFrame(int kind, const std::string& path);

struct HandoffFrameRead {
    enum Status { kIncomplete, kFrame, kRefused };
    Status status = kIncomplete;
    int kind = 0;
    std::string path;
    std::size_t consumed = 0;  // kFrame: the frame's length in `bytes`
    std::string fault;         // kRefused: why, for the log
};

// The frame at the start of `bytes`: kIncomplete while more bytes are needed (a length over
// kMaxPathBytes is refused at once), kRefused for a frame of another form than the above.
HandoffFrameRead readHandoffFrame(std::string_view bytes);

}  // namespace shell
