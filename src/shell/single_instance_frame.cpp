/*
 * Encodes and decodes hand-off frames as plain byte strings. handoffFrame writes the kind byte, a
 * four-byte big-endian length and the path bytes. readHandoffFrame parses only the first frame of
 * a buffer: it checks the length cap from the header, then waits for the whole payload, then has
 * frameFault check the kind against the path.
 */
#include "shell/single_instance_frame.h"

namespace shell {
namespace {

// Why a whole frame is refused, or nullptr when it is a hand-off to carry out.
const char* frameFault(int kind, std::string_view path) {
    switch (kind) {
        case kOpenFirst:
        case kOpenMore:
            if (path.empty()) return "an open request without a path";
            if (path.find('\0') != std::string_view::npos) return "a path with a NUL byte";
            return nullptr;
        case kActivate:
            return path.empty() ? nullptr : "an activation request with a path";
        default:
            return "an unknown kind";
    }
}

}  // namespace

std::string handoffFrame(int kind, const std::string& path) {
    std::string out(1, char(kind));
    const auto n = std::uint32_t(path.size());
    // Emits the length's bytes from high to low, so a 300-byte path gives the bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((n >> shift) & 0xff);
    return out + path;
}

HandoffFrameRead readHandoffFrame(std::string_view bytes) {
    HandoffFrameRead r;
    if (bytes.size() < 5) return r;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t n = (std::uint32_t(b[1]) << 24) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 8) | b[4];
    // This runs before the payload is complete, so a huge announced length is refused from the
    // five header bytes alone and the caller never waits for that much data.
    if (n > kMaxPathBytes) {
        r.status = HandoffFrameRead::kRefused;
        r.fault = "a path of " + std::to_string(n) + " bytes";
        return r;
    }
    // The size is at least 5 here, so the subtraction cannot wrap; fewer than n path bytes leaves
    // the status at kIncomplete.
    if (bytes.size() - 5 < n) return r;
    const int kind = b[0];
    const std::string_view path = bytes.substr(5, n);
    if (const char* fault = frameFault(kind, path)) {
        r.status = HandoffFrameRead::kRefused;
        r.fault = std::string(fault) + " (kind " + std::to_string(kind) + ")";
        return r;
    }
    r.status = HandoffFrameRead::kFrame;
    r.kind = kind;
    r.path = std::string(path);
    // The five header bytes plus the path tell the caller where the next frame starts in the same
    // buffer.
    r.consumed = 5 + std::size_t(n);
    return r;
}

}  // namespace shell
