// The FFmpeg side of a recording: a muxer and an encoder writing one open file. Samples go
// through the resampler (to the codec's sample format, and to 48 kHz for MP3 above that, a
// rate LAME refuses) into a FIFO that hands the encoder whole frames.
#pragma once

#include "audio/audio.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace audio::detail {

class EncoderSink {
public:
    // Takes over `fd` (closed by the sink, also on failure).
    static std::unique_ptr<EncoderSink> open(int fd, const EncoderOptions& options, int rate, int channels,
                                             int& error);
    ~EncoderSink();

    // Interleaved float frames; false once writing failed.
    bool write(const float* samples, int frames);
    // Encodes what is held back and writes the file's trailer. After a failed write the file
    // is completed with what reached it, so it stays decodable up to its last whole packet.
    bool finish();
    // The system's text for the error that stopped the writing ("" when none).
    std::string errorText() const;

    // The file behind FFmpeg's I/O: writes at a tracked offset; a failed write leaves the
    // file as it was before it.
    struct File {
        int fd = -1;
        std::int64_t offset = 0;
        int error = 0;  // errno of the first failed write
    };

private:
    EncoderSink() = default;
    bool convert(const float* samples, int frames);
    bool encodeFifo(bool all);
    bool send(AVFrame* frame);

    File file_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    int inputRate_ = 44100;
    int frameSize_ = 1024;
    std::int64_t pts_ = 0;
    bool headerWritten_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace audio::detail
