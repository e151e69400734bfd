#include "audio/ape_tag.h"

#include "audio/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace audio::detail {
namespace {

constexpr std::uint32_t kFooterSize = 32;
constexpr std::uint32_t kId3v1Size = 128;
// Tags hold texts and sometimes cover art; a larger one is not read.
constexpr std::uint32_t kMaxTagBytes = 16 << 20;

// Item types (bits 1-2 of an item's flags, version 2): text, binary, external link.
constexpr std::uint32_t kTextItem = 0;

}  // namespace

std::optional<std::vector<std::string>> readApeTag(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::uint64_t fileSize = streamSize(in);
    // The footer ends the file, or comes just before an ID3v1 tag.
    std::uint64_t footerEnd = 0;
    std::string footer;
    for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{kId3v1Size}}) {
        if (fileSize < kFooterSize + after) continue;
        if (after > 0 && readBytes(in, fileSize - after, 3) != "TAG") continue;
        footer = readBytes(in, fileSize - after - kFooterSize, kFooterSize);
        if (footer.size() == kFooterSize && footer.compare(0, 8, "APETAGEX") == 0) {
            footerEnd = fileSize - after;
            break;
        }
        footer.clear();
    }
    if (footer.empty()) return std::nullopt;
    const std::uint32_t version = le32(footer, 8);
    const std::uint32_t size = le32(footer, 12);  // items and footer
    const std::uint32_t count = le32(footer, 16);
    if (size < kFooterSize || size > footerEnd || size > kMaxTagBytes) return std::nullopt;
    const std::string items = readBytes(in, footerEnd - size, size - kFooterSize);
    const std::string_view view = items;

    std::vector<std::string> entries;
    std::size_t at = 0;
    for (std::uint32_t n = 0; n < count && view.size() - at > 8; ++n) {
        const std::uint32_t valueSize = le32(view, at);
        const std::uint32_t flags = le32(view, at + 4);
        const std::size_t keyEnd = view.find('\0', at + 8);
        if (keyEnd == std::string_view::npos || valueSize > view.size() - keyEnd - 1) break;
        const std::string_view key = view.substr(at + 8, keyEnd - at - 8);
        std::string_view value = view.substr(keyEnd + 1, valueSize);
        at = keyEnd + 1 + valueSize;
        if (version >= 2000 && ((flags >> 1) & 3) != kTextItem) continue;
        // Several values of one item are separated by NULs.
        while (!value.empty()) {
            const std::size_t end = std::min(value.find('\0'), value.size());
            if (end > 0) entries.push_back(std::string(key) + "=" + std::string(value.substr(0, end)));
            value.remove_prefix(std::min(end + 1, value.size()));
        }
    }
    return entries;
}

}  // namespace audio::detail
