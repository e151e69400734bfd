// Tag blocks of a media file: the raw ID3 blocks read from the file itself, and key=value
// lists from FFmpeg's metadata dictionaries, filed under the tag type of the container.
#pragma once

#include "audio/audio.h"

#include <cstdint>
#include <istream>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace audio::detail {

// The last 128 bytes when they start with "TAG"; empty otherwise.
std::string readId3v1(const std::string& path);
// The ID3v2 block at the start of the file, header (and footer) included, cut at the file's
// end; empty when the file does not start with one.
std::string readId3v2(const std::string& path);
// The ID3v2 tag that starts at `offset` of `in`, cut after `room` bytes; empty when none starts
// there.
std::string readId3v2At(std::istream& in, std::uint64_t offset, std::uint64_t room);
// The same from the start of a seekable read context, at most `maxBytes` of it; the context
// is left at its start.
std::string readId3v2(AVIOContext* io, std::size_t maxBytes);
// The size of the ID3v2 block whose 10-byte header is `header`, header and footer included;
// 0 when it is no ID3v2 header.
std::uint64_t id3v2BlockSize(const unsigned char* header);

// Which list type a container's metadata belongs to (kOgg, kApe, kMp4, kWma, kRiffInfo), or
// kId3 when its metadata is not exposed as a list (ID3-tagged MPEG audio, AIFF...).
TagType listTypeOf(const AVFormatContext* format);

// "key=value" entries of the container's and the stream's dictionaries (stream entries only
// for keys the container does not have). For Ogg and FLAC, the CHAPTERnnn comments FFmpeg
// turned into chapters are listed again as comments.
TagBlock metadataList(const AVFormatContext* format, const AVStream* stream);
// "start_seconds=title" for every chapter the container declares.
TagBlock chapterList(const AVFormatContext* format);

}  // namespace audio::detail
