// Builds ID3v2 tags byte by byte for the tests, including broken ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace id3test {

inline std::string syncsafe(std::uint32_t v) {
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

inline std::string bigEndian(std::uint32_t v, int bytes) {
    std::string s;
    for (int k = bytes - 1; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

// One frame in the layout of `version` (2: 3-character id, 3-byte size, no flags).
inline std::string frame(int version, const std::string& id, const std::string& payload,
                         std::uint8_t formatFlags = 0) {
    if (version == 2) return id + bigEndian(static_cast<std::uint32_t>(payload.size()), 3) + payload;
    const auto size = static_cast<std::uint32_t>(payload.size());
    return id + (version == 4 ? syncsafe(size) : bigEndian(size, 4)) + std::string(1, '\0') +
           static_cast<char>(formatFlags) + payload;
}

// A text frame payload: encoding byte + bytes.
inline std::string text(char encoding, const std::string& bytes) { return encoding + bytes; }

// Header + body; `declared` overrides the size written in the header.
inline std::string tag(int version, const std::string& body, std::uint8_t flags = 0,
                       long long declared = -1) {
    const auto size = declared < 0 ? static_cast<std::uint32_t>(body.size())
                                   : static_cast<std::uint32_t>(declared);
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           syncsafe(size) + body;
}

// A CHAP frame payload: element id, start and end in ms, two unused offsets, sub-frames.
inline std::string chap(const std::string& element, std::uint32_t startMs, const std::string& subFrames) {
    return element + std::string(1, '\0') + bigEndian(startMs, 4) + bigEndian(startMs + 1000, 4) +
           bigEndian(0xFFFFFFFF, 4) + bigEndian(0xFFFFFFFF, 4) + subFrames;
}

}  // namespace id3test
