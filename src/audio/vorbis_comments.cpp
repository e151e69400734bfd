/*
 * Reads Vorbis comment entries straight from a file's bytes, for either an Ogg stream or a FLAC
 * file, choosing the path by the first four bytes. For Ogg, pages are walked to the first stream
 * of a known codec, and its second packet is gathered across pages and unwrapped per codec. For
 * FLAC, a leading ID3v2 tag is stepped over and the metadata blocks are walked to the comment
 * block. Both paths end in parseComments, which decodes the length-prefixed structure and drops
 * picture entries, and page and block counts are capped so that a damaged file ends the walk.
 */
#include "audio/vorbis_comments.h"

#include "audio/file_bytes.h"
#include "audio/file_tags.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace audio::detail {
namespace {

// FLAC's metadata blocks are at most 16 MiB each; an Ogg comment packet is held to the same.
constexpr std::size_t kMaxCommentBytes = 16 << 20;
// Past these counts the search gives up with nothing.
constexpr int kMaxFlacBlocks = 1024;
constexpr int kMaxOggPages = 4096;
constexpr int kFlacVorbisComment = 4;  // metadata block type

// The comment structure: vendor string, count, then that many length-prefixed entries.
std::optional<std::vector<std::string>> parseComments(std::string_view s) {
    if (s.size() < 8) return std::nullopt;
    const std::uint32_t vendor = le32(s, 0);
    // The size check above keeps s.size() - 8 from wrapping, and a vendor length within it leaves
    // room for the count field.
    if (vendor > s.size() - 8) return std::nullopt;
    std::size_t at = 4 + vendor;
    const std::uint32_t count = le32(s, at);
    at += 4;
    std::vector<std::string> entries;
    // Stops at the stated count or when fewer than four bytes remain; a length that runs past the
    // end ends the walk but keeps earlier entries.
    for (std::uint32_t n = 0; n < count && s.size() - at >= 4; ++n) {
        const std::uint32_t length = le32(s, at);
        at += 4;
        if (length > s.size() - at) break;
        const std::string_view entry = s.substr(at, length);
        at += length;
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(entry.substr(0, eq));
        // Only the key copy is upper-cased, for the picture check; the entry itself is kept as
        // stored.
        for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (key != "METADATA_BLOCK_PICTURE") entries.emplace_back(entry);
    }
    return entries;
}

std::optional<std::vector<std::string>> flacComments(std::istream& in, std::uint64_t at) {
    if (readBytes(in, at, 4) != "fLaC") return std::nullopt;
    at += 4;
    for (int n = 0; n < kMaxFlacBlocks; ++n) {
        const std::string header = readBytes(in, at, 4);
        if (header.size() < 4) break;
        // The header byte holds the last-block flag and the type, followed by a 24-bit big-endian
        // length.
        const std::uint32_t length = be24(header, 1);
        if ((header[0] & 0x7F) == kFlacVorbisComment) return parseComments(readBytes(in, at + 4, length));
        if (header[0] & 0x80) break;  // the last block
        at += 4 + length;
    }
    return std::nullopt;
}

enum class OggCodec { kNone, kVorbis, kOpus, kFlac, kSpeex };

OggCodec codecOf(std::string_view firstPacket) {
    if (firstPacket.substr(0, 7) == "\x01vorbis") return OggCodec::kVorbis;
    if (firstPacket.substr(0, 8) == "OpusHead") return OggCodec::kOpus;
    // The literal is split because a \x7F followed by F would be read as one longer hex escape.
    if (firstPacket.substr(0, 5) == "\x7F" "FLAC") return OggCodec::kFlac;
    if (firstPacket.substr(0, 8) == "Speex   ") return OggCodec::kSpeex;
    return OggCodec::kNone;
}

// The second packet of each mapping holds the comments.
std::optional<std::vector<std::string>> commentPacket(OggCodec codec, std::string_view packet) {
    switch (codec) {
        case OggCodec::kVorbis:
            if (packet.substr(0, 7) != "\x03vorbis") return std::nullopt;
            return parseComments(packet.substr(7));
        case OggCodec::kOpus:
            if (packet.substr(0, 8) != "OpusTags") return std::nullopt;
            return parseComments(packet.substr(8));
        case OggCodec::kFlac:
            if (packet.empty() || (packet[0] & 0x7F) != kFlacVorbisComment) return std::nullopt;
            // In Ogg FLAC the comment packet is a FLAC metadata block, so its four-byte block
            // header is skipped.
            return parseComments(packet.substr(4));
        // Speex comments carry no packet prefix.
        case OggCodec::kSpeex: return parseComments(packet);
        case OggCodec::kNone: break;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> oggComments(std::istream& in) {
    std::uint64_t at = 0;
    OggCodec codec = OggCodec::kNone;
    std::uint32_t serial = 0;
    int packetIndex = 0;
    std::string packet;
    for (int n = 0; n < kMaxOggPages; ++n) {
        const std::string header = readBytes(in, at, 27);
        if (header.size() < 27 || header.compare(0, 4, "OggS") != 0) break;
        // Byte 26 holds the segment count, and the lacing table follows the 27-byte header.
        const auto segments = static_cast<std::uint8_t>(header[26]);
        const std::string table = readBytes(in, at + 27, segments);
        if (table.size() < segments) break;
        std::size_t bodySize = 0;
        for (char lacing : table) bodySize += static_cast<std::uint8_t>(lacing);
        const std::uint32_t pageSerial = le32(header, 14);
        // Bit 0x02 of byte 5 marks a stream's first page; the serial at byte 14 tells interleaved
        // streams apart.
        const bool firstPage = (header[5] & 0x02) != 0;
        const std::uint64_t body = at + 27 + segments;
        at = body + bodySize;
        if (codec == OggCodec::kNone && firstPage) {
            codec = codecOf(readBytes(in, body, std::min<std::size_t>(bodySize, 8)));
            serial = pageSerial;
            // A first page of an unknown codec is passed over, and the next first page is tried.
            if (codec == OggCodec::kNone) continue;
        }
        if (codec == OggCodec::kNone || pageSerial != serial) continue;
        const std::string data = readBytes(in, body, bodySize);
        std::size_t from = 0;
        for (char lacing : table) {
            const auto length = static_cast<std::uint8_t>(lacing);
            // Segments of packet 1 are joined across pages until a lacing value below 255 ends it,
            // e.g. 255, 255, 40 makes one 550-byte packet.
            if (packetIndex == 1) packet.append(data, from, length);
            from += length;
            if (packet.size() > kMaxCommentBytes) return std::nullopt;
            if (length == 255) continue;  // the packet goes on
            if (packetIndex == 1) return commentPacket(codec, packet);
            ++packetIndex;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> readVorbisComments(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string head = readBytes(in, 0, 4);
    if (head == "OggS") return oggComments(in);
    // A FLAC file may start with an ID3v2 tag.
    return flacComments(in, readId3v2At(in, 0, streamSize(in)).size());
}

}  // namespace audio::detail
