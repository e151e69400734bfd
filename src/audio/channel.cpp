#include "audio/channel.h"

#include "audio/config.h"
#include "audio/encoder.h"
#include "audio/error_state.h"
#include "audio/layer.h"
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace audio::detail {
namespace {

constexpr int kChunkFrames = 1024;  // frames processed per step of a refill

Active activeOf(int value) { return static_cast<Active>(value); }

}  // namespace

Channel::Channel(Handle handle, std::uint32_t flags, ChannelType type, std::unique_ptr<Source> source,
                 std::shared_ptr<Channel> upstream)
    : handle_(handle), flags_(flags), type_(type), upstream_(std::move(upstream)), source_(std::move(source)) {
    rate_ = source_->rate();
    channels_ = source_->channels();
    length_ = source_->lengthFrames();
    decodePosition_ = source_->position();
    if (decodeOnly()) {
        state_ = static_cast<int>(Active::kPlaying);
        return;
    }
    // Room for the longest buffer a stream may ask for, plus slack for one refill.
    const int deviceRate = layer().rate;
    const int ms = std::max(configValue(Config::kBufferMs), 1000) + 1000;
    playback_ = std::make_unique<Playback>(static_cast<std::size_t>(deviceRate) * ms / 1000);
    playback_->resampler.reset(channels_);
    playback_->positions.reset(0, source_->position());
    playback_->work.resize(static_cast<std::size_t>(kChunkFrames) * channels_);
    playback_->stereo.resize(static_cast<std::size_t>(kChunkFrames) * 2);
}

Channel::~Channel() = default;

std::shared_ptr<Channel> Channel::create(Handle handle, std::uint32_t flags, ChannelType type,
                                         std::unique_ptr<Source> source, std::shared_ptr<Channel> upstream) {
    return std::shared_ptr<Channel>(new Channel(handle, flags, type, std::move(source), std::move(upstream)),
                                    Dispose{});
}

int Channel::pull(float* out, int frames) {
    std::lock_guard<PipelineLock> g(pipe_);
    if (freed_) return -1;
    const int n = source_->read(out, frames);
    // A stream freed while its source was read calls none of its DSPs any more.
    if (n > 0 && !dsps_.empty() && !freed_) dsps_.run(out, n, channels_);
    decodePosition_ = source_->position();
    if (n < 0 && !ended_.exchange(true)) {
        state_ = static_cast<int>(Active::kStopped);
        syncs_->fire(kSyncEnd, handle_);
    }
    return n;
}

void Channel::refill(int deviceRate, std::size_t targetFrames) {
    while (refillChunk(deviceRate, targetFrames)) {
    }
}

// One step of a refill; false once the refill is over. Between steps the pipeline is free
// for the control thread: a seek or a stop may have reset the playback state, so each step
// starts from what it finds.
bool Channel::refillChunk(int deviceRate, std::size_t targetFrames) {
    pipe_.lockBehindWaiters();
    std::lock_guard<PipelineLock> g(pipe_, std::adopt_lock);
    Playback& pb = *playback_;
    auto over = [&] {
        // Played spans go here too, not only when the position is asked for: otherwise a
        // stream nobody polls keeps one entry per chunk for as long as it plays.
        pb.positions.trim(pb.ring.readIndex());
        return false;
    };
    if (freed_ || !pb.playing || pb.sourceEnded || pb.ring.queued() >= targetFrames) return over();
    const float freq = freq_.load();
    const double ratio = (freq > 0.0f ? freq : static_cast<float>(rate_)) / deviceRate;
    const int n = static_cast<int>(std::min<std::size_t>(kChunkFrames, targetFrames - pb.ring.queued()));
    const int got = pb.resampler.process(*source_, pb.work.data(), n, ratio);
    if (got < 0) {
        pb.sourceEnded = true;
        pb.endIndex = pb.ring.writeIndex();
        return over();
    }
    pb.starved = got == 0;
    // streamFree does not wait for a step under way: a stream freed meanwhile calls none of
    // its DSPs and delivers nothing more.
    if (got == 0 || freed_) return over();
    if (!dsps_.empty()) dsps_.run(pb.work.data(), got, channels_);
    applyVolume(pb.work.data(), got);
    // Most steps have no encoder here (none, or taps inside the DSP chain): no lock then.
    if (encodersAfterVolume_.load(std::memory_order_acquire) > 0) {
        std::lock_guard<std::mutex> e(encoderLock_);
        for (const auto& encoder : encoders_)
            if (!encoder->fedInChain()) encoder->feed(pb.work.data(), got);
    }
    toStereo(pb.work.data(), pb.stereo.data(), got);
    const std::uint64_t from = pb.ring.writeIndex();
    pb.ring.write(pb.stereo.data(), static_cast<std::size_t>(got));
    pb.positions.add(from, from + got, source_->position());
    return true;
}

int Channel::checkEnd(int deviceRate) {
    std::lock_guard<PipelineLock> g(pipe_);
    Playback& pb = *playback_;
    const std::uint64_t end = pb.endIndex;
    if (freed_ || end == UINT64_MAX) return -1;
    const std::uint64_t read = pb.ring.readIndex();
    if (read < end) return static_cast<int>((end - read) * 1000 / static_cast<std::uint64_t>(deviceRate));
    if (!ended_.exchange(true)) {
        pb.playing = false;
        state_ = static_cast<int>(Active::kStopped);
        syncs_->fire(kSyncEnd, handle_);
    }
    return -1;
}

void Channel::applyVolume(float* data, int frames) {
    Playback& pb = *playback_;
    const float target = volumeGain(volume_.load());
    const float from = pb.lastGain < 0.0f ? target : pb.lastGain;
    pb.lastGain = target;
    if (from == 1.0f && target == 1.0f) return;
    // A ramp over the chunk, so a volume change does not click.
    const float step = (target - from) / static_cast<float>(frames);
    float gain = from;
    for (int i = 0; i < frames; ++i, gain += step)
        for (int c = 0; c < channels_; ++c) data[i * channels_ + c] *= gain;
}

// Mono goes to both sides; more than two channels fold down (front pair, centre to both at
// -3 dB, LFE dropped, the rest alternately left and right at -3 dB).
void Channel::toStereo(const float* in, float* out, int frames) const {
    if (channels_ == 2) {
        std::copy(in, in + static_cast<std::size_t>(frames) * 2, out);
        return;
    }
    if (channels_ == 1) {
        for (int i = 0; i < frames; ++i) out[i * 2] = out[i * 2 + 1] = in[i];
        return;
    }
    constexpr float kHalfPower = 0.70710678f;
    for (int i = 0; i < frames; ++i) {
        const float* f = in + static_cast<std::size_t>(i) * channels_;
        float l = f[0], r = f[1];
        if (channels_ > 2) l += f[2] * kHalfPower, r += f[2] * kHalfPower;
        for (int c = 4; c < channels_; ++c) ((c % 2 == 0) ? l : r) += f[c] * kHalfPower;
        out[i * 2] = l;
        out[i * 2 + 1] = r;
    }
}

bool Channel::play(bool restart) {
    if (decodeOnly()) return fail(kErrIllParam, false);
    if (restart || ended_) {
        if (!setPosition(0) && restart) return false;
    }
    ended_ = false;
    playback_->playing = true;
    state_ = static_cast<int>(Active::kPlaying);
    layer().updater.kick();
    return ok(true);
}

bool Channel::pause() {
    if (decodeOnly()) return fail(kErrIllParam, false);
    if (activeOf(state_) != Active::kPlaying) return fail(kErrNotAvail, false);
    playback_->playing = false;
    state_ = static_cast<int>(Active::kPaused);
    return ok(true);
}

bool Channel::stop() {
    if (decodeOnly()) return fail(kErrIllParam, false);
    playback_->playing = false;
    state_ = static_cast<int>(Active::kStopped);
    // What was buffered is dropped; a later play resumes where listening stopped.
    std::lock_guard<PipelineLock> g(pipe_);
    const double heard = playback_->positions.at(playback_->ring.readIndex());
    const std::int64_t frame = static_cast<std::int64_t>(std::llround(heard));
    resetPlayback(source_->seek(frame) ? static_cast<double>(frame) : source_->position());
    syncs_->moved();
    return ok(true);
}

Active Channel::active() const {
    if (decodeOnly()) return ended_ ? Active::kStopped : Active::kPlaying;
    const Active a = activeOf(state_);
    if (a == Active::kPlaying && playback_->starved && playback_->ring.queued() == 0) return Active::kStalled;
    return a;
}

double Channel::position() const {
    if (decodeOnly()) return decodePosition_;
    return playback_->positions.at(playback_->ring.readIndex());
}

void Channel::resetPlayback(double position) {
    Playback& pb = *playback_;
    pb.ring.flush();
    pb.positions.reset(pb.ring.writeIndex(), position);
    pb.resampler.reset(channels_);
    pb.sourceEnded = false;
    pb.endIndex = UINT64_MAX;
    pb.starved = false;
}

bool Channel::setPosition(std::int64_t frame) {
    if (frame < 0 || (length_ >= 0 && frame > length_)) return fail(kErrPosition, false);
    {
        std::lock_guard<PipelineLock> g(pipe_);
        if (!source_->seek(frame)) return false;
        decodePosition_ = static_cast<double>(frame);
        ended_ = false;
        syncs_->moved();
        if (decodeOnly()) state_ = static_cast<int>(Active::kPlaying);
        else resetPlayback(static_cast<double>(frame));
    }
    if (!decodeOnly()) layer().updater.kick();
    return ok(true);
}

void Channel::describe(ChannelInfo& info) const { source_->describe(info); }

TagBlock Channel::tags(TagType type) {
    if (upstream_) return upstream_->tags(type);
    std::lock_guard<PipelineLock> g(pipe_);
    return source_->tags(type);
}

bool Channel::setAttribute(Attrib attrib, float value) {
    if (!std::isfinite(value)) return fail(kErrIllParam, false);
    switch (attrib) {
        case Attrib::kVol:
            volume_ = std::max(0.0f, value);
            return ok(true);
        case Attrib::kFreq:
            freq_ = value <= 0.0f ? 0.0f : std::clamp(value, 100.0f, 1000000.0f);
            return ok(true);
        case Attrib::kBuffer:
            buffer_ = std::clamp(value, 0.0f, 5.0f);
            return ok(true);
        case Attrib::kBitrate:
        case Attrib::kVbr:
            return fail(kErrIllParam, false);  // read-only
        default:
            if (source_->setAttribute(attrib, value)) return ok(true);
            return fail(kErrIllParam, false);
    }
}

bool Channel::getAttribute(Attrib attrib, float& value) const {
    switch (attrib) {
        case Attrib::kVol:
            value = volume_;
            return ok(true);
        case Attrib::kFreq:
            value = freq_ > 0.0f ? freq_.load() : static_cast<float>(rate_);
            return ok(true);
        case Attrib::kBuffer:
            value = buffer_ >= 0.0f ? buffer_.load() : configValue(Config::kBufferMs) / 1000.0f;
            return ok(true);
        case Attrib::kBitrate:
            if (upstream_) return upstream_->getAttribute(attrib, value);
            value = source_->bitrateKbps();
            return ok(true);
        case Attrib::kVbr:
            if (upstream_) return upstream_->getAttribute(attrib, value);
            value = source_->variableBitrate() ? 1.0f : 0.0f;
            return ok(true);
        default:
            if (source_->getAttribute(attrib, value)) return ok(true);
            return fail(kErrIllParam, false);
    }
}

Handle Channel::addDsp(Handle handle, DspProc proc, int priority) {
    std::lock_guard<PipelineLock> g(pipe_);
    dsps_.add(handle, std::move(proc), priority);
    return handle;
}

bool Channel::removeDsp(Handle handle) {
    // Waits for a refill step in progress, so the procedure is not running once this returns.
    std::lock_guard<PipelineLock> g(pipe_);
    return dsps_.remove(handle);
}

void Channel::addEncoder(std::shared_ptr<Encoder> encoder) {
    std::lock_guard<std::mutex> g(encoderLock_);
    encoders_.push_back(std::move(encoder));
    countEncodersAfterVolume();
}

void Channel::removeEncoder(const Encoder* encoder) {
    std::lock_guard<std::mutex> g(encoderLock_);
    encoders_.erase(std::remove_if(encoders_.begin(), encoders_.end(),
                                   [&](const auto& e) { return e.get() == encoder; }),
                    encoders_.end());
    countEncodersAfterVolume();
}

void Channel::countEncodersAfterVolume() {
    const auto n = std::count_if(encoders_.begin(), encoders_.end(), [](const auto& e) { return !e->fedInChain(); });
    encodersAfterVolume_.store(static_cast<int>(n), std::memory_order_release);
}

void Channel::release() {
    freed_ = true;
    source_->close();
    syncs_->close();
    if (playback_) {
        playback_->playing = false;
        mixer::detach(playback_.get());
    }
    // The writers complete their files on their own threads; they are joined where the
    // layer's objects are destroyed, not here.
    std::vector<std::shared_ptr<Encoder>> encoders;
    {
        std::lock_guard<std::mutex> g(encoderLock_);
        encoders.swap(encoders_);
        countEncodersAfterVolume();
    }
    for (const auto& e : encoders) e->stop();
}

}  // namespace audio::detail
