#include "audio/riff_tags.h"

#include "audio/file_bytes.h"
#include "audio/file_tags.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

namespace audio::detail {
namespace {

// A file with more chunks than this is not a tagged audio file worth walking further.
constexpr int kMaxChunks = 4096;
// An INFO list is a few short texts; a larger one is not read.
constexpr std::uint32_t kMaxInfoBytes = 1 << 20;

// The names FFmpeg and the tag lookups use for the usual INFO fields; others keep their id.
std::string infoName(std::string_view id) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"IART", "artist"},  {"ICMT", "comment"}, {"ICOP", "copyright"}, {"ICRD", "date"},
        {"IGNR", "genre"},   {"ILNG", "language"}, {"INAM", "title"},    {"IPRD", "album"},
        {"IPRT", "track"},   {"ITRK", "track"},   {"ISFT", "encoder"},   {"ITCH", "encoded_by"}};
    for (const auto& [infoId, name] : kNames)
        if (id == infoId) return std::string(name);
    return std::string(id);
}

// The fields of an INFO list (after "INFO"): id, little-endian size, text, padded to even.
std::vector<std::string> infoEntries(std::string_view list) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (list.size() - at >= 8) {
        const std::uint32_t size = le32(list, at + 4);
        if (size > list.size() - at - 8) break;
        std::string_view value = list.substr(at + 8, size);
        while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
        value = value.substr(0, value.find('\0'));
        if (!value.empty()) entries.push_back(infoName(list.substr(at, 4)) + "=" + std::string(value));
        at += 8 + size + (size & 1);
    }
    return entries;
}

}  // namespace

RiffTags readRiffTags(const std::string& path) {
    RiffTags tags;
    std::ifstream in(path, std::ios::binary);
    const std::string head = readBytes(in, 0, 12);
    if (head.size() < 12) return tags;
    const std::string_view form = std::string_view(head).substr(0, 4);
    const std::string_view kind = std::string_view(head).substr(8, 4);
    const bool riff = (form == "RIFF" || form == "RF64" || form == "BW64") && kind == "WAVE";
    const bool aiff = form == "FORM" && (kind == "AIFF" || kind == "AIFC");
    if (!riff && !aiff) return tags;
    tags.chunked = true;
    const std::uint64_t fileSize = streamSize(in);
    std::uint64_t at = 12;
    for (int n = 0; n < kMaxChunks && at + 8 <= fileSize; ++n) {
        const std::string header = readBytes(in, at, 8);
        if (header.size() < 8) break;
        const std::string_view id = std::string_view(header).substr(0, 4);
        const std::uint32_t size = riff ? le32(header, 4) : be32(header, 4);
        // An RF64 chunk sized in its ds64 chunk (the audio): what follows is out of reach.
        if (size == 0xFFFFFFFF) break;
        const std::uint64_t room = std::min<std::uint64_t>(size, fileSize - at - 8);
        if ((id == "id3 " || id == "ID3 ") && tags.id3v2.empty()) {
            tags.id3v2 = readId3v2At(in, at + 8, room);
        } else if (riff && id == "LIST" && !tags.hasInfo && room >= 4 && room <= kMaxInfoBytes) {
            const std::string list = readBytes(in, at + 8, static_cast<std::size_t>(room));
            if (list.compare(0, 4, "INFO") == 0) {
                tags.hasInfo = true;
                tags.info = infoEntries(std::string_view(list).substr(4));
            }
        }
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
    return tags;
}

}  // namespace audio::detail
