/*
 * Reads ID3v1 and ID3v2 tags as raw bytes from a path, an istream or an FFmpeg read context, and
 * turns FFmpeg's metadata dictionaries and chapters into "key=value" TagBlocks. Every ID3v2 reader
 * sizes its read with id3v2BlockSize, which parses the 10-byte header. listTypeOf maps the demuxer
 * name to the TagType under which metadataList's entries are filed. metadataList merges the
 * container and stream dictionaries and then appends the Ogg and FLAC chapter comments again.
 * chapterList lists chapters by their start second.
 */
#include "audio/file_tags.h"

#include "audio/file_bytes.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace audio::detail {

std::string readId3v1(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Seeking to the end fails when the file could not be opened, which also gives an empty
    // result.
    if (!in.seekg(0, std::ios::end)) return {};
    const std::streamoff size = in.tellg();
    // A file shorter than 128 bytes cannot hold the fixed-size tag.
    if (size < 128) return {};
    std::string block(128, '\0');
    in.seekg(size - 128);
    // The whole 128-byte block is returned with its "TAG" marker.
    if (!in.read(block.data(), 128) || block.compare(0, 3, "TAG") != 0) return {};
    return block;
}

std::uint64_t id3v2BlockSize(const unsigned char* header) {
    // A version or revision byte of 0xff means this is no valid header.
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff) return 0;
    for (int i = 6; i < 10; ++i)
        if (header[i] & 0x80) return 0;  // not a syncsafe size
    // Each size byte carries 7 bits; for example, bytes 00 00 02 01 give (2 << 7) | 1 = 257, and
    // adding the 10-byte header makes 267.
    std::uint64_t size = (std::uint64_t(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    size += 10;
    // From version 4 on, flag 0x10 adds a 10-byte footer; the example becomes 277.
    if (header[3] >= 4 && (header[5] & 0x10)) size += 10;  // footer
    return size;
}

std::string readId3v2At(std::istream& in, std::uint64_t offset, std::uint64_t room) {
    const std::string header = readBytes(in, offset, 10);
    if (header.size() < 10) return {};
    const std::uint64_t size = id3v2BlockSize(reinterpret_cast<const unsigned char*>(header.data()));
    if (size == 0) return {};
    // readBytes starts again at `offset`, so the header is part of the result; `room` keeps a size
    // that runs past the stream's end from reading more than exists.
    return readBytes(in, offset, static_cast<std::size_t>(std::min(size, room)));
}

std::string readId3v2(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readId3v2At(in, 0, streamSize(in));
}

std::string readId3v2(AVIOContext* io, std::size_t maxBytes) {
    unsigned char header[10];
    std::string block;
    if (avio_read(io, header, 10) == 10) {
        // A non-ID3v2 header gives size 0, so the block stays empty; the maxBytes cap also applies
        // to the header's 10 bytes.
        const std::uint64_t size = std::min<std::uint64_t>(id3v2BlockSize(header), maxBytes);
        // A size of exactly 10, a tag with no body, is also returned as empty.
        if (size > 10) {
            block.assign(reinterpret_cast<const char*>(header), 10);
            block.resize(static_cast<std::size_t>(size));
            const int got = avio_read(io, reinterpret_cast<unsigned char*>(block.data()) + 10, int(size - 10));
            // A short read trims the block to what arrived, and a negative result counts as zero
            // bytes.
            block.resize(10 + static_cast<std::size_t>(std::max(got, 0)));
        }
    }
    // The context is rewound even when no tag was found, so later reading starts at byte 0; if the
    // seek fails, the result is empty.
    if (avio_seek(io, 0, SEEK_SET) != 0) return {};
    return block;
}

TagType listTypeOf(const AVFormatContext* format) {
    if (!format || !format->iformat) return TagType::kId3;
    const std::string name = format->iformat->name;
    // This is a substring test because one demuxer name can list several formats, such as
    // "mov,mp4,m4a,...". The tests run top-down and the first match wins.
    auto is = [&](const char* n) { return name.find(n) != std::string::npos; };
    if (is("ogg") || is("flac") || is("matroska") || is("opus")) return TagType::kOgg;
    if (is("mov") || is("mp4")) return TagType::kMp4;
    if (is("asf")) return TagType::kWma;
    // Only here is the name matched exactly.
    if (name == "wav" || name == "w64") return TagType::kRiffInfo;
    if (is("ape") || is("wv") || is("mpc") || is("tak")) return TagType::kApe;
    return TagType::kId3;
}

namespace {

// FFmpeg turns the well-formed CHAPTERnnn comments of Ogg and FLAC streams into chapters (their
// CHAPTERnnnNAME into the chapters' titles) and takes them out of the comments, leaving the
// others: they are put back, so the list holds every chapter entry the stream has.
void restoreChapterComments(const AVFormatContext* format, std::vector<std::string>& entries) {
    const std::string name = format->iformat ? format->iformat->name : "";
    if (name != "ogg" && name != "flac") return;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        // Ids outside 1..999999999 are skipped; %03lld pads the rest to at least three digits, so
        // id 7 gives CHAPTER007.
        if (c->id <= 0 || c->id > 999999999) continue;
        // The start is converted to milliseconds and clamped at 0; 3723456 ms prints as
        // 01:02:03.456.
        const std::int64_t ms = std::max<std::int64_t>(0, av_rescale_q(c->start, c->time_base, AVRational{1, 1000}));
        char key[32], start[48];
        std::snprintf(key, sizeof key, "CHAPTER%03lld", static_cast<long long>(c->id));
        std::snprintf(start, sizeof start, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                      static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                      static_cast<long long>(ms % 1000));
        entries.push_back(std::string(key) + "=" + start);
        if (const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0))
            entries.push_back(std::string(key) + "NAME=" + title->value);
    }
}

}  // namespace

TagBlock metadataList(const AVFormatContext* format, const AVStream* stream) {
    TagBlock block;
    std::set<std::string> keys;
    auto add = [&](const AVDictionary* dict, bool onlyNew) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
            // Container entries are all kept, even repeated keys, because onlyNew is false for
            // them. A stream entry is dropped when any earlier entry used its key.
            if (onlyNew && keys.count(e->key)) continue;
            keys.insert(e->key);
            block.entries.push_back(std::string(e->key) + "=" + e->value);
        }
    };
    if (format) add(format->metadata, false);
    if (stream) add(stream->metadata, true);
    // Restored chapter comments come after all dictionary entries.
    if (format) restoreChapterComments(format, block.entries);
    block.present = !block.entries.empty();
    return block;
}

TagBlock chapterList(const AVFormatContext* format) {
    TagBlock block;
    if (!format) return block;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        const double start = static_cast<double>(c->start) * av_q2d(c->time_base);
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        // Formatted without the C locale's decimal separator, which a UI may have changed.
        char seconds[32];
        // to_chars always writes '.' with exactly three decimals, so a start of 62.5 s with no
        // title gives "62.500=".
        const auto r = std::to_chars(seconds, seconds + sizeof seconds, start,
                                     std::chars_format::fixed, 3);
        block.entries.push_back(std::string(seconds, r.ptr) + "=" + (title ? title->value : ""));
    }
    block.present = !block.entries.empty();
    return block;
}

}  // namespace audio::detail
