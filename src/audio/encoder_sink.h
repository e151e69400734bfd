// The FFmpeg side of a recording: a muxer and an encoder writing one file.
#pragma once

#include "audio/audio.h"

#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace audio::detail {

class EncoderSink {
public:
    static std::unique_ptr<EncoderSink> open(const std::string& path, const EncoderOptions& options, int rate,
                                             int channels, int& error);
    ~EncoderSink();

    // Interleaved float frames; false once writing failed.
    bool write(const float* samples, int frames);
    // Encodes what is held back and writes the file's trailer.
    bool finish();

private:
    EncoderSink() = default;
    bool encodeHeld(bool all);
    bool send(AVFrame* frame);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    int channels_ = 2;
    int frameSize_ = 1024;
    std::int64_t pts_ = 0;
    bool headerWritten_ = false;
    bool finished_ = false;
    std::vector<float> held_;  // frames not yet a whole encoder frame
};

}  // namespace audio::detail
