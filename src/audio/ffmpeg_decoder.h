// One audio stream of a file or URL decoded by FFmpeg into interleaved float at the stream's
// own rate and channel count, with sample-accurate seeking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace audio::detail {

class NetDeadline;

struct DecoderOptions {
    bool network = false;         // an http(s) URL: timeouts, user agent, ICY
    int timeoutMs = 0;            // network: connect and read time-out
    NetDeadline* deadline = nullptr;  // network: polled while blocked
    AVIOContext* io = nullptr;    // read through this context (the caller's) instead of opening
};

// The options of a network connection: time-outs, user agent, ICY, allowed protocols. The
// caller frees the dictionary.
AVDictionary* networkOptions(int timeoutMs);

class FfmpegDecoder {
public:
    // Opens `location` (a local path or a URL); null with `error` set to a layer error code.
    static std::unique_ptr<FfmpegDecoder> open(const std::string& location,
                                               const DecoderOptions& options, int& error);
    ~FfmpegDecoder();
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    std::int64_t lengthFrames() const;
    // Media position of the next frame read() returns.
    std::int64_t position() const { return position_; }

    // Up to `frames` frames; -1 at the end (also after a read error, see readError()).
    int read(float* out, int frames);
    bool seek(std::int64_t frame);
    // The av_read_frame error that ended the stream (0 for a clean end).
    int readError() const { return readError_; }

    AVFormatContext* format() const { return format_; }
    AVStream* stream() const { return stream_; }
    std::string codecName() const;
    std::string containerName() const;
    float bitrateKbps() const;

private:
    FfmpegDecoder() = default;
    std::int64_t prerollFrames() const;
    bool decodeMore();
    void takeFrame();
    bool convert(const AVFrame* frame, int skip);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrInFormat_ = -1, swrInRate_ = 0, swrInChannels_ = 0;

    int rate_ = 0;
    int channels_ = 0;
    std::int64_t startPts_ = 0;
    std::int64_t position_ = 0;
    std::int64_t discardUntil_ = -1;  // after a seek: drop frames before this one
    bool draining_ = false;
    bool ended_ = false;
    int readError_ = 0;
    int decodeErrors_ = 0;

    std::vector<float> pending_;  // decoded frames not yet read, from pendingAt_
    std::size_t pendingAt_ = 0;
};

}  // namespace audio::detail
