// One stream handle: its source chain, attributes, syncs, DSPs, encoders and, for a stream
// that plays, the playback buffer the device reads.
#pragma once

#include "audio/audio.h"
#include "audio/dsp_chain.h"
#include "audio/frame_ring.h"
#include "audio/pipeline_lock.h"
#include "audio/position_map.h"
#include "audio/resampler.h"
#include "audio/source.h"
#include "audio/sync_dispatcher.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace audio::detail {

class Encoder;

// The output side of a playing stream. The device callback touches only `ring`, `playing`,
// `endIndex` and `dryAt`.
struct Playback {
    explicit Playback(std::size_t capacityFrames) : ring(capacityFrames) {}
    FrameRing ring;
    std::atomic<bool> playing{false};
    // The device callback's own: the ring index where it last found the buffer short.
    std::atomic<std::uint64_t> dryAt{UINT64_MAX};

    // Below: the update thread and the control thread, under the channel's pipeline lock.
    PositionMap positions;
    Resampler resampler;
    std::vector<float> work, stereo;
    bool sourceEnded = false;
    float lastGain = -1.0f;
    std::atomic<std::uint64_t> endIndex{UINT64_MAX};  // ring index where the stream ends
    std::atomic<bool> starved{false};
};

class Channel : public std::enable_shared_from_this<Channel> {
public:
    // A new channel, destroyed on the layer's disposal thread once its last owner lets go.
    static std::shared_ptr<Channel> create(Handle handle, std::uint32_t flags, ChannelType type,
                                           std::unique_ptr<Source> source,
                                           std::shared_ptr<Channel> upstream = nullptr);
    Channel(Handle handle, std::uint32_t flags, ChannelType type, std::unique_ptr<Source> source,
            std::shared_ptr<Channel> upstream = nullptr);
    ~Channel();

    Handle handle() const { return handle_; }
    std::uint32_t flags() const { return flags_; }
    ChannelType type() const { return type_; }
    bool decodeOnly() const { return (flags_ & kDecode) != 0; }
    bool freed() const { return freed_; }
    // The decoding channel a tempo stream reads (null for others).
    const std::shared_ptr<Channel>& upstream() const { return upstream_; }

    // Rate and channel count of the stream's bytes (a tempo stream counts its source's).
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    std::int64_t lengthFrames() const { return length_; }

    // ---- decoding (channelGetData, a tempo stream's pulls)
    int pull(float* out, int frames);

    // ---- output (the update thread)
    bool hasPlayback() const { return playback_ != nullptr; }
    Playback* playback() const { return playback_.get(); }
    // Tops the playback buffer up to `targetFrames` frames at `deviceRate`, one chunk at a
    // time under the pipeline lock (see PipelineLock).
    void refill(int deviceRate, std::size_t targetFrames);
    // Fires the end sync once what was decoded has been played; returns the milliseconds
    // until that end when it is known and ahead, else -1.
    int checkEnd(int deviceRate);

    // ---- control (the caller's thread)
    bool play(bool restart);
    bool pause();
    bool stop();
    Active active() const;
    double position() const;  // frames of the stream's rate
    bool setPosition(std::int64_t frame);
    void describe(ChannelInfo& info) const;
    TagBlock tags(TagType type);
    bool setAttribute(Attrib attrib, float value);
    bool getAttribute(Attrib attrib, float& value) const;
    float bufferSeconds() const { return buffer_; }  // -1 = the layer's setting

    Handle addDsp(Handle handle, DspProc proc, int priority);
    bool removeDsp(Handle handle);
    void addEncoder(std::shared_ptr<Encoder> encoder);
    void removeEncoder(const Encoder* encoder);
    const std::shared_ptr<SyncList>& syncs() const { return syncs_; }

    // Runs `f` on the source with the pipeline locked.
    template <typename F>
    auto withSource(F&& f) {
        std::lock_guard<PipelineLock> g(pipe_);
        return f(*source_);
    }

    // Stops everything the channel does; later calls see it as gone.
    void release();

private:
    bool refillChunk(int deviceRate, std::size_t targetFrames);
    void resetPlayback(double position);
    void applyVolume(float* data, int frames);
    void toStereo(const float* in, float* out, int frames) const;
    void countEncodersAfterVolume();  // with encoderLock_ held

    const Handle handle_;
    const std::uint32_t flags_;
    const ChannelType type_;
    std::shared_ptr<Channel> upstream_;
    int rate_ = 0, channels_ = 0;
    std::int64_t length_ = -1;

    PipelineLock pipe_;  // the source chain, DSPs, playback work state
    std::unique_ptr<Source> source_;
    DspChain dsps_;
    std::mutex encoderLock_;  // encoders_: short holds only, never the pipeline lock's length
    std::vector<std::shared_ptr<Encoder>> encoders_;
    std::atomic<int> encodersAfterVolume_{0};  // of encoders_, those fed after the volume
    std::unique_ptr<Playback> playback_;

    std::atomic<bool> freed_{false};
    std::atomic<int> state_{static_cast<int>(Active::kStopped)};
    std::atomic<bool> ended_{false};  // played (or, decoding, read) to the end
    std::atomic<double> decodePosition_{0.0};
    std::atomic<float> volume_{1.0f};
    std::atomic<float> freq_{0.0f};  // 0 = the stream's own rate
    std::atomic<float> buffer_{-1.0f};
    std::shared_ptr<SyncList> syncs_ = std::make_shared<SyncList>();
};

}  // namespace audio::detail
