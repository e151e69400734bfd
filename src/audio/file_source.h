// A decoding source over a local media file (FFmpeg).
#pragma once

#include "audio/ffmpeg_decoder.h"
#include "audio/riff_tags.h"
#include "audio/source.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio::detail {

class FileSource : public Source {
public:
    // Null with `error` set when the file cannot be decoded.
    static std::unique_ptr<FileSource> open(const std::string& path, int& error);

    int rate() const override { return decoder_->rate(); }
    int channels() const override { return decoder_->channels(); }
    int read(float* out, int frames) override { return decoder_->read(out, frames); }
    std::int64_t lengthFrames() const override { return length_; }
    double position() const override { return static_cast<double>(decoder_->position()); }
    bool seek(std::int64_t frame) override;
    void describe(ChannelInfo& info) const override;
    TagBlock tags(TagType type) const override;
    float bitrateKbps() const override;
    bool variableBitrate() const override { return vbr_; }

private:
    std::unique_ptr<FfmpegDecoder> decoder_;
    std::string id3v1_, id3v2_;
    std::optional<std::vector<std::string>> vorbisComments_, apeTag_;
    RiffTags riff_;
    bool vbr_ = false;
    std::int64_t length_ = -1;
    float fileBitrate_ = 0.0f;
};

}  // namespace audio::detail
