// A decoding source over an http(s) URL. A reader thread of its own downloads and decodes
// ahead into a buffer, so a slow or stalled server never blocks whoever pulls the stream:
// read() only takes what has arrived. ICY stream titles are followed and reported.
#pragma once

#include "audio/download_store.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/net_deadline.h"
#include "audio/source.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio::detail {

class UrlSource : public Source {
public:
    // Connects and probes the stream (bounded by the network time-out, and stopped at once
    // while `cancel` is set); null with `error` set.
    static std::unique_ptr<UrlSource> open(const std::string& url, std::uint32_t flags,
                                           const std::atomic<bool>* cancel, int& error);
    ~UrlSource() override;

    std::uint32_t flags() const { return flags_; }

    // Where the reader reports stream events (kSyncMeta, kSyncDownload).
    void setNotifier(std::function<void(std::uint32_t)> notify);

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int read(float* out, int frames) override;
    std::int64_t lengthFrames() const override { return length_; }
    double position() const override;
    bool seek(std::int64_t frame) override;
    void describe(ChannelInfo& info) const override;
    TagBlock tags(TagType type) const override;
    float bitrateKbps() const override { return bitrate_; }
    bool variableBitrate() const override { return false; }
    bool downloadComplete() const override;

private:
    UrlSource() = default;
    bool connect(const std::string& url, int& error);
    void run();
    bool pollMetadata();  // reader thread: true when the stream title changed
    void readHeaders();
    void notify(std::uint32_t type);
    // Where ICY headers and titles are read: the connection, when the demuxer reads it directly.
    AVIOContext* icyContext() const { return store_ ? nullptr : connection_; }

    std::uint32_t flags_ = 0;
    NetDeadline deadline_;
    DeadlineRoute route_{&deadline_};  // the connection's interrupt callback
    AVIOContext* connection_ = nullptr;  // owned by store_ when there is one
    // A file from a server that cannot send parts of it is kept whole as it arrives, so that
    // it can be sought within what has arrived.
    std::unique_ptr<DownloadStore> store_;
    std::unique_ptr<FfmpegDecoder> decoder_;
    int timeoutMs_ = 0;
    int rate_ = 0, channels_ = 0;
    std::int64_t length_ = -1;
    bool seekable_ = false;
    float bitrate_ = 0.0f;
    std::string codec_, container_;

    mutable std::mutex lock_;  // everything below
    std::condition_variable wake_;
    std::deque<std::vector<float>> fifo_;
    std::size_t fifoAt_ = 0;         // samples of fifo_.front() already taken
    std::size_t fifoFrames_ = 0;
    std::size_t capacityFrames_ = 0, prebufferFrames_ = 0;
    bool buffering_ = true;
    bool readerEnded_ = false;
    bool downloaded_ = false;
    bool stopping_ = false;
    std::int64_t seekTo_ = -1;
    unsigned generation_ = 0;        // bumped by every seek: older decoded data is dropped
    double position_ = 0.0;
    std::string meta_;               // the latest ICY metadata block
    std::string id3v2_;              // the ID3v2 block at the start of a file
    std::vector<std::string> icyHeaders_, httpHeaders_;
    TagBlock list_, chapters_;
    std::function<void(std::uint32_t)> notify_;
    std::thread reader_;
};

}  // namespace audio::detail
