#include "audio/file_source.h"

#include "audio/ape_tag.h"
#include "audio/error_state.h"
#include "audio/file_tags.h"
#include "audio/mp3_info.h"
#include "audio/vorbis_comments.h"
#include "platform/regular_file.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <fstream>

namespace audio::detail {
namespace {

bool isMpegAudio(AVCodecID id) { return id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2; }

// The first 8 KiB of the audio after an ID3v2 block of `skip` bytes: where MPEG audio keeps
// its Xing, VBRI or Info frame.
std::string audioHead(const std::string& path, std::size_t skip) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(skip));
    std::string head(8192, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// MPEG audio is variable-bitrate when its first frame carries a Xing or VBRI header (LAME
// writes "Info" instead for constant-bitrate files); the other lossy codecs and every
// lossless one vary by nature; PCM does not. `head` is the audioHead of MPEG audio.
bool detectVbr(AVCodecID id, const std::string& head) {
    if (isMpegAudio(id)) return head.find("Xing") != std::string::npos || head.find("VBRI") != std::string::npos;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
    if (!desc) return false;
    if (std::strncmp(desc->name, "pcm_", 4) == 0) return false;
    return (desc->props & (AV_CODEC_PROP_LOSSY | AV_CODEC_PROP_LOSSLESS)) != 0;
}

TagBlock listBlock(const std::vector<std::string>& entries) {
    TagBlock block;
    block.entries = entries;
    block.present = !entries.empty();
    return block;
}

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string& path, int& error) {
    // Anything but a regular file (a FIFO, a terminal, a device) would block or never end.
    const files::RegularFile file = files::RegularFile::open(path);
    if (!file) {
        error = kErrFileOpen;
        return nullptr;
    }
    auto decoder = FfmpegDecoder::open(path, DecoderOptions{}, error);
    if (!decoder) return nullptr;
    std::unique_ptr<FileSource> s(new FileSource);
    s->decoder_ = std::move(decoder);
    s->id3v1_ = readId3v1(path);
    s->id3v2_ = readId3v2(path);
    // Read from the file itself: FFmpeg merges these into one dictionary, keeps the last of
    // several chunks, joins repeated Vorbis keys and shows no APE tag of an MP3.
    s->riff_ = readRiffTags(path);
    s->apeTag_ = readApeTag(path);
    if (listTypeOf(s->decoder_->format()) == TagType::kOgg) s->vorbisComments_ = readVorbisComments(path);
    const AVCodecID codec = s->decoder_->stream()->codecpar->codec_id;
    const std::string head = isMpegAudio(codec) ? audioHead(path, s->id3v2_.size()) : std::string();
    s->vbr_ = detectVbr(codec, head);
    s->length_ = s->decoder_->lengthFrames();
    if (codec == AV_CODEC_ID_MP3) {
        const std::int64_t exact = mp3ExactLength(head);
        if (exact > 0) s->length_ = exact;
    }
    const std::int64_t frames = s->length_;
    if (frames > 0) {
        const double seconds = static_cast<double>(frames) / s->decoder_->rate();
        const double audioBytes = static_cast<double>(file.size()) - s->id3v1_.size() - s->id3v2_.size();
        if (audioBytes > 0) s->fileBitrate_ = static_cast<float>(audioBytes * 8.0 / seconds / 1000.0);
    }
    error = kOk;
    return s;
}

bool FileSource::seek(std::int64_t frame) {
    if (decoder_->seek(frame)) return true;
    setError(kErrPosition);
    return false;
}

void FileSource::describe(ChannelInfo& info) const {
    info.freq = rate();
    info.channels = channels();
    info.type = ChannelType::kFile;
    info.codec = decoder_->codecName();
    info.container = decoder_->containerName();
}

float FileSource::bitrateKbps() const {
    const float declared = decoder_->bitrateKbps();
    // A variable-bitrate stream's declared rate is only a nominal one: use the average.
    if (fileBitrate_ > 0.0f && (vbr_ || declared <= 0.0f)) return fileBitrate_;
    return declared;
}

TagBlock FileSource::tags(TagType type) const {
    TagBlock block;
    switch (type) {
        case TagType::kId3:
            block.raw = id3v1_;
            block.present = !id3v1_.empty();
            return block;
        case TagType::kId3v2:
            // A tag leading the file, else the first ID3 chunk of a WAV or AIFF file.
            block.raw = id3v2_.empty() ? riff_.id3v2 : id3v2_;
            block.present = !block.raw.empty();
            return block;
        case TagType::kChapters:
            return chapterList(decoder_->format());
        case TagType::kOgg:
            if (vorbisComments_) return listBlock(*vorbisComments_);
            break;
        case TagType::kApe:
            if (apeTag_) return listBlock(*apeTag_);
            break;
        case TagType::kRiffInfo:
            if (riff_.chunked) return riff_.hasInfo ? listBlock(riff_.info) : block;
            break;
        default:
            break;
    }
    if (type == TagType::kOgg || type == TagType::kApe || type == TagType::kMp4 || type == TagType::kWma ||
        type == TagType::kRiffInfo) {
        if (listTypeOf(decoder_->format()) == type) return metadataList(decoder_->format(), decoder_->stream());
    }
    return block;
}

}  // namespace audio::detail
