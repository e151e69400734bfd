/*
 * Parses an ID3v2 tag block into frames and reads text, comment, genre and chapter values from
 * them. parseId3v2 checks the header, clamps the declared size to the block and resynchronises
 * 2.2/2.3 bodies as a whole. It then skips an extended header and passes the rest to parseFrames,
 * which strips frame prefixes and skips unreadable frames. id3v2Text decodes one frame by id, and
 * id3v2Chapters runs parseFrames again on each CHAP frame's embedded subframes.
 */
#include "engine/tags/id3v2.h"

#include <algorithm>
#include <cstdint>

#include "engine/tags/id3v1.h"
#include "platform/text_encoding.h"

namespace tags {

namespace {

constexpr std::size_t kTagHeader = 10;

std::uint32_t byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// For example, bytes 00 00 01 00 give 256; the caller ensures all `bytes` bytes exist.
std::uint32_t bigEndian(std::string_view s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | byteAt(s, at + static_cast<std::size_t>(k));
    return v;
}

// Syncsafe integers use only the low 7 bits of each of the four bytes; e.g. 00 00 02 01 gives
// 2*128+1 = 257.
std::uint32_t syncsafe(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 7) | (byteAt(s, at + k) & 0x7F);
    return v;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00.
std::string resync(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        // The zero after a 0xFF is skipped by advancing i, so FF 00 00 becomes FF 00: only the
        // first zero of the pair is dropped.
        if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') {
            ++i;
        }
    }
    return out;
}

// The frames of `body` (tag content after the header and extended header), in order.
std::vector<Id3v2Frame> parseFrames(std::string_view body, int version, bool allUnsynchronised) {
    std::vector<Id3v2Frame> frames;
    // A version 2.2 frame header is a 3-byte id and a 3-byte size. Versions 2.3 and 2.4 use a
    // 4-byte id, a 4-byte size and 2 flag bytes.
    const std::size_t idLen = version == 2 ? 3 : 4;
    const std::size_t header = version == 2 ? 6 : 10;
    std::size_t pos = 0;
    while (body.size() - pos >= header) {
        if (body[pos] == '\0') break;  // padding
        std::uint32_t size = 0;
        if (version == 2) {
            size = bigEndian(body, pos + 3, 3);
        } else if (version == 3) {
            size = bigEndian(body, pos + 4, 4);
        } else {
            size = syncsafe(body, pos + 4);
        }
        // A zero size, or one reaching past the body, ends the scan; frames already read are kept.
        if (size == 0 || size > body.size() - pos - header) break;
        Id3v2Frame frame;
        frame.id = std::string(body.substr(pos, idLen));
        std::string_view data = body.substr(pos + header, size);
        const std::uint32_t flags = version == 2 ? 0 : byteAt(body, pos + 9);
        // pos advances before the usability check, so a skipped frame does not stop the scan of
        // the frames after it.
        pos += header + size;

        bool usable = true;
        bool unsynchronised = false;
        if (version == 3) {
            usable = (flags & 0xC0) == 0;  // compressed or encrypted: not readable here
            // In 2.3, 0x80 and 0x40 mark compression and encryption. A grouping flag (0x20) puts
            // one group byte before the payload.
            if (usable && (flags & 0x20) != 0) data.remove_prefix(std::min<std::size_t>(1, data.size()));
        } else if (version == 4) {
            // In 2.4, 0x08 and 0x04 mark compression and encryption. The grouping byte (0x40)
            // precedes the four-byte data-length indicator (0x01), so they are removed in that
            // order.
            usable = (flags & 0x0C) == 0;
            if (usable && (flags & 0x40) != 0) data.remove_prefix(std::min<std::size_t>(1, data.size()));
            if (usable && (flags & 0x01) != 0) data.remove_prefix(std::min<std::size_t>(4, data.size()));
            // 2.4 resynchronises per frame, after the prefixes are gone; earlier versions were
            // resynchronised whole in parseId3v2.
            unsynchronised = allUnsynchronised || (flags & 0x02) != 0;
        }
        if (!usable) continue;
        frame.data = unsynchronised ? resync(data) : std::string(data);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Version 2.2 uses three-character ids for the frames we read.
std::string_view shortId(std::string_view id) {
    static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
        {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TYER", "TYE"},
        {"TRCK", "TRK"}, {"TCON", "TCO"}, {"COMM", "COM"}};
    for (const auto& [longId, shortForm] : kMap) {
        if (id == longId) return shortForm;
    }
    return {};
}

bool isUtf16(unsigned char encoding) { return encoding == 1 || encoding == 2; }

// Text in one of the four ID3v2 encodings, up to its first terminator.
std::string decodeText(unsigned char encoding, std::string_view bytes) {
    switch (encoding) {
        case 0:
        case 3: {
            if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
                bytes = bytes.substr(0, nul);
            }
            // Encoding 0 is meant to be Latin-1, but many taggers wrote their own code page
            // or UTF-8 there; both are handled by the legacy rule.
            return textenc::legacyToUtf8(bytes);
        }
        case 1: {
            bool big = false;
            if (bytes.size() >= 2) {
                const auto b0 = static_cast<unsigned char>(bytes[0]);
                const auto b1 = static_cast<unsigned char>(bytes[1]);
                // Encoding 1 carries a byte-order mark; without one the text is read as
                // little-endian.
                if (b0 == 0xFE && b1 == 0xFF) {
                    big = true;
                    bytes.remove_prefix(2);
                } else if (b0 == 0xFF && b1 == 0xFE) {
                    bytes.remove_prefix(2);
                }
            }
            return textenc::utf16ToUtf8(bytes, big);
        }
        case 2:
            return textenc::utf16ToUtf8(bytes, true);
        default:
            return {};
    }
}

// Where the text after a terminated string starting at `from` begins (npos when the
// terminator is missing). UTF-16 terminators are two zero bytes on a unit boundary.
std::size_t afterTerminated(std::string_view bytes, std::size_t from, unsigned char encoding) {
    if (!isUtf16(encoding)) {
        const std::size_t nul = bytes.find('\0', from);
        return nul == std::string_view::npos ? nul : nul + 1;
    }
    // Steps two bytes at a time from `from`, so a zero pair that straddles two units (41 00 00 42
    // in little-endian) is not taken for the terminator.
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i + 2;
    }
    return std::string_view::npos;
}

std::string textFrameValue(std::string_view data) {
    if (data.empty()) return {};
    return decodeText(static_cast<unsigned char>(data[0]), data.substr(1));
}

// COMM: encoding, 3-byte language, terminated description, text.
std::string commentValue(std::string_view data) {
    if (data.size() < 4) return {};
    const auto encoding = static_cast<unsigned char>(data[0]);
    // The description starts at offset 4, after the encoding byte and the language. E.g. 00 'e'
    // 'n' 'g' 00 'h' 'i' has an empty description, and the text "hi" starts at offset 5.
    const std::size_t text = afterTerminated(data, 4, encoding);
    if (text == std::string_view::npos) return {};
    return decodeText(encoding, data.substr(text));
}

// "(17)" or "17" as a genre name; "(17)Rock" keeps its own text.
std::string genreValue(const std::string& text) {
    std::string_view t = text;
    bool parenthesised = false;
    if (t.size() >= 3 && t.front() == '(') {
        const std::size_t close = t.find(')');
        if (close == std::string_view::npos) return text;
        if (close + 1 < t.size()) return std::string(t.substr(close + 1));
        t = t.substr(1, close - 1);
        parenthesised = true;
    }
    // At most three digits keeps std::stoi well inside int range. Examples: "17" and "(17)" give
    // "Rock", "(17)Rock" gives "Rock", "(200)" gives "" and "200" stays "200".
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return text;
    }
    const std::string_view name = id3v1GenreName(std::stoi(std::string(t)));
    if (!name.empty()) return std::string(name);
    return parenthesised ? std::string() : text;
}

}  // namespace

Id3v2Tag parseId3v2(std::string_view block) {
    Id3v2Tag tag;
    if (block.size() < kTagHeader || block.substr(0, 3) != "ID3") return tag;
    const int version = static_cast<int>(byteAt(block, 3));
    const std::uint32_t flags = byteAt(block, 5);
    if (version < 2 || version > 4) return tag;
    if (version == 2 && (flags & 0x40) != 0) return tag;  // 2.2 compression: no defined scheme

    // Bytes 6 to 9 hold the syncsafe size of everything after the 10-byte header; it is clamped to
    // what the block really holds.
    const std::size_t declared = syncsafe(block, 6);
    std::string_view body = block.substr(kTagHeader, std::min(declared, block.size() - kTagHeader));
    const bool allUnsync = (flags & 0x80) != 0;
    // body may view this string, so it must live until parseFrames has copied the frame data out.
    std::string resynced;
    if (allUnsync && version < 4) {
        resynced = resync(body);
        body = resynced;
    }
    if (version >= 3 && (flags & 0x40) != 0) {
        if (body.size() < 4) return tag;
        // A 2.3 extended-header size excludes its own 4-byte field, hence the + 4; a 2.4 size
        // counts the whole header. A 2.3 size of 6 skips 10 bytes.
        const std::size_t ext = version == 3 ? std::size_t{bigEndian(body, 0, 4)} + 4
                                             : std::size_t{syncsafe(body, 0)};
        if (ext > body.size()) return tag;
        body.remove_prefix(ext);
    }
    tag.version = version;
    tag.frames = parseFrames(body, version, allUnsync && version == 4);
    return tag;
}

std::string id3v2Text(const Id3v2Tag& tag, std::string_view frameId) {
    const std::string_view wanted = tag.version == 2 ? shortId(frameId) : frameId;
    if (wanted.empty()) return {};
    const auto it = std::find_if(tag.frames.begin(), tag.frames.end(),
                                 [&](const Id3v2Frame& f) { return f.id == wanted; });
    if (it == tag.frames.end()) return {};
    if (frameId == "COMM") return commentValue(it->data);
    std::string value = textFrameValue(it->data);
    if (frameId == "TCON") return genreValue(value);
    return value;
}

std::string id3v2Text(std::string_view block, std::string_view frameId) {
    return id3v2Text(parseId3v2(block), frameId);
}

std::vector<Chapter> id3v2Chapters(std::string_view block) {
    const Id3v2Tag tag = parseId3v2(block);
    std::vector<Chapter> chapters;
    for (const Id3v2Frame& frame : tag.frames) {
        if (frame.id != "CHAP") continue;
        const std::string_view data = frame.data;
        const std::size_t nul = data.find('\0');
        // The element id, then start, end, start offset, end offset (4 bytes each).
        if (nul == std::string_view::npos || data.size() - nul - 1 < 4) continue;
        const std::size_t times = nul + 1;
        Chapter chapter;
        // The start time is in milliseconds; e.g. 00 01 D4 C0 = 120000 gives 120.0 s.
        chapter.start = bigEndian(data, times, 4) / 1000.0;
        // Embedded subframes follow all four timing fields (16 bytes). The first TIT2 with more
        // than its encoding byte gives the title.
        if (data.size() - times >= 16) {
            for (const Id3v2Frame& sub : parseFrames(data.substr(times + 16), tag.version, false)) {
                if (sub.id == "TIT2" && sub.data.size() > 1) {
                    chapter.title = textFrameValue(sub.data);
                    break;
                }
            }
        }
        // Untitled chapters are numbered before sorting, by the count of CHAP frames kept so far.
        // After the stable sort, an untitled "Chapter 3" may therefore come first.
        if (chapter.title.empty()) chapter.title = "Chapter " + std::to_string(chapters.size() + 1);
        chapters.push_back(std::move(chapter));
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

}  // namespace tags
