/*
 * Looks tag values up by name across the blocks of a TagSet. Key=value lists come first, then
 * ID3v2 frames through id3v2Text, then ICY and HTTP headers and the stream title. keyListValue and
 * headerValue are the line parsers, and the text they read, like the metadata block's StreamTitle,
 * passes through textenc::legacyToUtf8.
 */
#include "engine/tags/tag_lookup.h"

#include <charconv>
#include <utility>

#include "engine/tags/id3v2.h"
#include "engine/tags/stream_title.h"
#include "platform/path_text.h"
#include "platform/text_clean.h"
#include "platform/text_encoding.h"

namespace tags {

namespace {

using audio::TagType;

std::string_view id3v2FrameFor(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"}, {"YEAR", "TYER"},
        {"DATE", "TDRC"}, {"TRACK", "TRCK"}, {"TRACKNUMBER", "TRCK"}, {"GENRE", "TCON"},
        {"COMMENT", "COMM"}};
    // Names match without regard to case; TRACK and TRACKNUMBER share the TRCK frame.
    for (const auto& [tagName, frame] : kFrames) {
        if (pathtext::equalsNoCase(name, tagName)) return frame;
    }
    return {};
}

// The ICY metadata block, whichever way the audio layer delivered it.
std::string metadataBlock(const TagSet& tags) {
    const audio::TagBlock& meta = tags.block(TagType::kMeta);
    // A raw block is used as it is; otherwise the entries are concatenated with no separator.
    if (!meta.raw.empty()) return meta.raw;
    std::string joined;
    for (const std::string& e : meta.entries) joined += e;
    return joined;
}

std::string headerIn(const TagSet& tags, TagType type, std::string_view name) {
    return tags.has(type) ? headerValue(tags.block(type).entries, name) : std::string();
}

}  // namespace

std::string keyListValue(const std::vector<std::string>& entries, std::string_view name) {
    for (const std::string& entry : entries) {
        const std::size_t eq = entry.find('=');
        // Splits at the first '=', so a value may itself contain '='. An empty value reads as "",
        // and tagValue then moves on to the next source.
        if (eq != std::string::npos && pathtext::equalsNoCase(std::string_view(entry).substr(0, eq), name)) {
            return textenc::legacyToUtf8(std::string_view(entry).substr(eq + 1));
        }
    }
    return {};
}

std::string headerValue(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& line : headers) {
        // The name must be followed directly by ':', so "icy-br: 128" matches "icy-br" but
        // "icy-bra: 1" does not.
        if (line.size() <= name.size() || line[name.size()] != ':' ||
            !pathtext::startsWithNoCase(line, name)) {
            continue;
        }
        std::string_view value = std::string_view(line).substr(name.size() + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // Only leading spaces are removed, and the value ends at the first CR or LF; e.g. "icy-br:
        // 128\r\n" gives "128".
        value = value.substr(0, value.find_first_of("\r\n"));
        return textenc::legacyToUtf8(value);
    }
    return {};
}

std::string tagValue(const TagSet& tags, std::string_view name) {
    // The first key list with a non-empty value wins, in this order, before any ID3v2 or header
    // lookup.
    for (TagType type : {TagType::kOgg, TagType::kApe, TagType::kMp4, TagType::kWma, TagType::kRiffInfo}) {
        std::string v = keyListValue(tags.block(type).entries, name);
        if (!v.empty()) return v;
    }
    if (const std::string_view frame = id3v2FrameFor(name); !frame.empty() && tags.has(TagType::kId3v2)) {
        std::string v = id3v2Text(tags.block(TagType::kId3v2).raw, frame);
        if (!v.empty()) return v;
    }
    const bool isTitle = pathtext::equalsNoCase(name, "TITLE");
    const bool isGenre = pathtext::equalsNoCase(name, "GENRE");
    if (tags.has(TagType::kIcy)) {
        if (isTitle || pathtext::equalsNoCase(name, "ARTIST")) {
            const ArtistTitle parts = splitStreamTitle(
                textenc::legacyToUtf8(metadataField(metadataBlock(tags), "StreamTitle")));
            std::string v = isTitle ? parts.title : parts.artist;
            if (!v.empty()) return v;
        }
        if (isTitle) {
            if (std::string v = headerIn(tags, TagType::kIcy, "icy-name"); !v.empty()) return v;
        }
        if (isGenre) {
            if (std::string v = headerIn(tags, TagType::kIcy, "icy-genre"); !v.empty()) return v;
        }
    }
    if (tags.has(TagType::kHttp)) {
        // The HTTP headers are the last source, so their result is returned directly, empty or
        // not.
        if (isTitle) return headerIn(tags, TagType::kHttp, "icy-name");
        if (isGenre) return headerIn(tags, TagType::kHttp, "icy-genre");
    }
    return {};
}

std::string icyName(const TagSet& tags) {
    std::string v = headerIn(tags, TagType::kIcy, "icy-name");
    return v.empty() ? headerIn(tags, TagType::kHttp, "icy-name") : v;
}

int icyBitrate(const TagSet& tags) {
    std::string v = headerIn(tags, TagType::kIcy, "icy-br");
    if (v.empty()) v = headerIn(tags, TagType::kHttp, "icy-br");
    std::string_view s = v;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // from_chars rejects a leading '+', hence it is stripped. It stops at the first non-digit and
    // leaves kbps at 0 when no digit comes, so "128,64" gives 128.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int kbps = 0;
    std::from_chars(s.data(), s.data() + s.size(), kbps);
    return kbps;
}

std::string streamTitle(const TagSet& tags) {
    // The value is decoded before splitting and reduced to plain text after formatting.
    return textclean::plainText(formatStreamTitle(
        textenc::legacyToUtf8(metadataField(metadataBlock(tags), "StreamTitle"))));
}

}  // namespace tags
