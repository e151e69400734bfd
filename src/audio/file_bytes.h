// Reading the binary structures of media files: little- and big-endian numbers from a byte
// string (the caller checks the bounds), and a bounded read of part of a file.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace audio::detail {

inline std::uint32_t le32(std::string_view s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 16) | (std::uint32_t(std::uint8_t(s[at + 3])) << 24);
}

inline std::uint32_t be24(std::string_view s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 16) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           std::uint8_t(s[at + 2]);
}

inline std::uint32_t be32(std::string_view s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | be24(s, at + 1);
}

// Up to `size` bytes of `in` from `offset`: fewer at the end of the file, none on an error.
inline std::string readBytes(std::istream& in, std::uint64_t offset, std::size_t size) {
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(offset))) return {};
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The size of the file open in `in`.
inline std::uint64_t streamSize(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

}  // namespace audio::detail
