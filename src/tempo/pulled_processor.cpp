/*
 * Runs a user stream of the audio layer whose callback locks shared_->lock and reaches fillLocked
 * through shared_->owner. fillLocked applies a pending seek, restarts the kit if asked, then pops
 * FIFO frames, calling the subclass pull() each time the FIFO runs empty. Calls from the UI thread
 * only store state under the same lock. Each pull marks how far the FIFO's end has reached in the
 * source, and getPosition maps the output's played frame through those marks. setPosition moves
 * the seek from kHeld, where pulls get nothing, to kReady, where the next pull moves the source.
 */
#include "tempo/pulled_processor.h"

#include <algorithm>
#include <cmath>

namespace tempo {

PulledProcessor::~PulledProcessor() { freeStream(); }

audio::Handle PulledProcessor::createStream(audio::Handle source, float sourceRate) {
    freeStream();
    audio::ChannelInfo info;
    // A null source, a failed info query or zero channels gives 0; freeStream above has already
    // dropped any earlier stream.
    if (source == 0 || !audio::channelGetInfo(source, info) || info.channels < 1) return 0;
    const int rate = static_cast<int>(sourceRate);
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        source_ = source;
        sourceRate_ = sourceRate;
        channels_ = info.channels;
        ended_ = false;
        if (!openKit(rate, channels_)) {
            closeKit();
            source_ = 0;
            return 0;
        }
        kitOpen_ = true;
        applyParameters();
        restart_ = true;
        seek_ = Seek::kNone;
        handedOut_ = 0;
        const std::int64_t at = audio::channelGetPosition(source);
        // Positions are bytes at 4 bytes per channel per frame, so 8000 bytes of stereo is frame
        // 1000.
        sourceFrame_ = at > 0 ? static_cast<double>(at) / (4.0 * channels_) : 0.0;
        // Starting the marks at the source's position lets getPosition report it before any pull.
        marks_.reset(sourceFrame_);
        // owner is set last, under the lock, so a callback never sees a half-set-up processor.
        shared_->owner = this;
    }
    output_ = audio::streamCreateUser(rate, channels_, 0, [shared = shared_](float* out, int frames) {
        std::lock_guard<std::mutex> g(shared->lock);
        return shared->owner ? shared->owner->fillLocked(out, frames) : -1;
    });
    // Creation failed: the kit and FIFO are torn down under the lock just as freeStream does, and
    // 0 is returned.
    if (output_ == 0) {
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->owner = nullptr;
        closeKit();
        kitOpen_ = false;
        fifo_.release();
        source_ = 0;
    }
    return output_;
}

void PulledProcessor::freeStream() {
    // streamFree does not wait for a call under way; that call takes the lock and then finds
    // no owner, or has it until this takes the lock.
    if (output_ != 0) audio::streamFree(output_);
    output_ = 0;
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->owner = nullptr;
    if (kitOpen_) closeKit();
    kitOpen_ = false;
    fifo_.release();
    source_ = 0;
}

void PulledProcessor::setTempo(float percent) {
    std::lock_guard<std::mutex> g(shared_->lock);
    tempo_ = percent;
    // While the kit is closed the value is only stored; createStream applies it once the kit
    // opens.
    if (kitOpen_) applyParameters();
}

void PulledProcessor::setPitch(float semitones) {
    std::lock_guard<std::mutex> g(shared_->lock);
    pitch_ = semitones;
    if (kitOpen_) applyParameters();
}

void PulledProcessor::setRate(float factor) {
    std::lock_guard<std::mutex> g(shared_->lock);
    rate_ = factor;
    if (kitOpen_) applyParameters();
}

float PulledProcessor::getTempo() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return tempo_;
}

float PulledProcessor::getPitch() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return pitch_;
}

float PulledProcessor::getRate() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return rate_;
}

bool PulledProcessor::hasStream() const { return output_ != 0; }

double PulledProcessor::getLength() const {
    if (source_ == 0) return 0.0;
    const std::int64_t bytes = audio::channelGetLength(source_);
    return bytes < 0 ? 0.0 : audio::channelBytes2Seconds(source_, bytes);
}

std::int64_t PulledProcessor::heardOutputFrame() const {
    const std::int64_t bytes = audio::channelGetPosition(output_);
    // A negative (failed) position reads as frame 0.
    return bytes < 0 ? 0 : bytes / (4 * channels_);
}

double PulledProcessor::getPosition() const {
    if (output_ == 0 || source_ == 0) return 0.0;
    // The layer is asked first, without the lock: it takes its own locks, which the stream
    // thread holds while it waits for ours.
    const std::int64_t heard = heardOutputFrame();
    double frame;
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        // The output counts frames from 0 again after each seek, matching marks_ reset at the seek
        // target.
        frame = marks_.at(static_cast<double>(heard));
    }
    const double seconds = frame / static_cast<double>(sourceRate_);
    const double length = getLength();
    // With no known length only negative positions are clamped.
    return length > 0.0 ? std::clamp(seconds, 0.0, length) : std::max(0.0, seconds);
}

bool PulledProcessor::setPosition(double seconds) {
    if (output_ == 0 || source_ == 0) return false;
    const std::int64_t bytes = audio::channelSeconds2Bytes(source_, std::max(0.0, seconds));
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        seek_ = Seek::kHeld;
        seekFrame_ = bytes / (4 * channels_);
        starvedWhileHeld_ = false;
        // Clearing the FIFO and resetting the marks here makes getPosition report the target at
        // once, before the source itself moves.
        fifo_.clear();
        ended_ = false;
        handedOut_ = 0;
        marks_.reset(static_cast<double>(seekFrame_));
    }
    // The output drops what it had buffered and counts its frames from 0 again. A pull that
    // comes before the seek is released gets nothing and the layer waits a period before asking
    // again; when that happened after the drop, it is dropped again, which asks at once.
    for (int tries = 0;; ++tries) {
        audio::channelSetPosition(output_, 0, audio::kPosFlush);
        std::lock_guard<std::mutex> g(shared_->lock);
        // After three more flushes the seek is released even if pulls were still refused.
        if (!starvedWhileHeld_ || tries >= 3) {
            seek_ = Seek::kReady;
            break;
        }
        starvedWhileHeld_ = false;
    }
    return true;
}

int PulledProcessor::fill(float* out, int frames) {
    std::lock_guard<std::mutex> g(shared_->lock);
    // Without an open kit the caller gets -1, as for a spent source.
    return kitOpen_ ? fillLocked(out, frames) : -1;
}

void PulledProcessor::startOver() {
    const std::int64_t bytesPerFrame = 4 * static_cast<std::int64_t>(channels_);
    audio::channelSetPosition(source_, seekFrame_ * bytesPerFrame, audio::kPosFlush);
    const std::int64_t at = audio::channelGetPosition(source_);
    // The source may land elsewhere than asked, so the frame it reports is used; if it cannot be
    // read, seekFrame_ is.
    sourceFrame_ = at >= 0 ? static_cast<double>(at / bytesPerFrame) : static_cast<double>(seekFrame_);
    marks_.reset(sourceFrame_);
    fifo_.clear();
    ended_ = false;
    restart_ = true;
}

int PulledProcessor::fillLocked(float* out, int frames) {
    if (seek_ == Seek::kHeld) {
        // Recorded so that setPosition flushes the output once more.
        starvedWhileHeld_ = true;
        return 0;
    }
    if (seek_ == Seek::kReady) {
        seek_ = Seek::kNone;
        startOver();
    }
    if (restart_) {
        restart_ = false;
        restartKit();
    }
    int written = 0;
    while (written < frames) {
        // Stops only when pull() reports nothing more and added nothing; a final pull may still
        // have pushed frames.
        if (fifo_.size() == 0 && !pull() && fifo_.size() == 0) break;
        const std::size_t n = fifo_.pop(out + static_cast<std::size_t>(written) * channels_,
                                        static_cast<std::size_t>(frames - written));
        written += static_cast<int>(n);
        handedOut_ += n;
    }
    // A partial last buffer returns its count first; -1 comes on the next call, with nothing
    // written.
    if (written == 0 && ended_) return -1;
    return written;
}

float PulledProcessor::speedOf(float tempo, float rate, float low, float high) {
    // tempo is a percent change: tempo 50 at rate 1 gives 1.5; a non-finite product falls back to
    // 1.
    const float speed = (tempo + 100.0f) / 100.0f * rate;
    return std::isfinite(speed) ? std::clamp(speed, low, high) : 1.0f;
}

int PulledProcessor::readSource(float* buffer, int frames) {
    const int n = audio::channelGetData(source_, buffer, frames);
    // Failure and end both give 0 and leave sourceFrame_ where it was.
    if (n <= 0) return 0;
    sourceFrame_ += n;
    return n;
}

void PulledProcessor::markSource(double sourceFrame) {
    // The FIFO's last frame is output frame handedOut_ + size since the seek, the frame count at()
    // is given.
    marks_.add(handedOut_ + fifo_.size(), sourceFrame);
}

}  // namespace tempo
