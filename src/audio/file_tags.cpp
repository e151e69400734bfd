#include "audio/file_tags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <charconv>
#include <cstring>
#include <fstream>
#include <set>

namespace audio::detail {

std::string readId3v1(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(0, std::ios::end)) return {};
    const std::streamoff size = in.tellg();
    if (size < 128) return {};
    std::string block(128, '\0');
    in.seekg(size - 128);
    if (!in.read(block.data(), 128) || block.compare(0, 3, "TAG") != 0) return {};
    return block;
}

std::string readId3v2(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[10];
    if (!in.read(reinterpret_cast<char*>(header), 10)) return {};
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff) return {};
    for (int i = 6; i < 10; ++i)
        if (header[i] & 0x80) return {};  // not a syncsafe size
    std::uint64_t size = (std::uint64_t(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    size += 10;
    if (header[3] >= 4 && (header[5] & 0x10)) size += 10;  // footer
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    if (size > fileSize) size = fileSize;
    std::string block(size, '\0');
    in.seekg(0);
    in.read(block.data(), static_cast<std::streamsize>(size));
    block.resize(static_cast<std::size_t>(in.gcount()));
    return block;
}

TagType listTypeOf(const AVFormatContext* format) {
    if (!format || !format->iformat) return TagType::kId3;
    const std::string name = format->iformat->name;
    auto is = [&](const char* n) { return name.find(n) != std::string::npos; };
    if (is("ogg") || is("flac") || is("matroska") || is("opus")) return TagType::kOgg;
    if (is("mov") || is("mp4")) return TagType::kMp4;
    if (is("asf")) return TagType::kWma;
    if (name == "wav" || name == "w64") return TagType::kRiffInfo;
    if (is("ape") || is("wv") || is("mpc") || is("tak")) return TagType::kApe;
    return TagType::kId3;
}

TagBlock metadataList(const AVFormatContext* format, const AVStream* stream) {
    TagBlock block;
    std::set<std::string> keys;
    auto add = [&](const AVDictionary* dict, bool onlyNew) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
            if (onlyNew && keys.count(e->key)) continue;
            keys.insert(e->key);
            block.entries.push_back(std::string(e->key) + "=" + e->value);
        }
    };
    if (format) add(format->metadata, false);
    if (stream) add(stream->metadata, true);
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
        const auto r = std::to_chars(seconds, seconds + sizeof seconds, start,
                                     std::chars_format::fixed, 3);
        block.entries.push_back(std::string(seconds, r.ptr) + "=" + (title ? title->value : ""));
    }
    block.present = !block.entries.empty();
    return block;
}

}  // namespace audio::detail
