/*
 * Drives a libsonic stream, either passing input straight through at one speed or, in nonlinear
 * mode, feeding it one hop at a time with a speed per hop. Each hop is mixed to mono for
 * SpeechPace, whose weight hopSpeed() turns into a speed. The input and output frame counts kept
 * by write() and read() feed the drift correction. create() must run before the other calls;
 * restart() replaces only the stream and the counters.
 */
#include "tempo/speedy_kit.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>

namespace tempo {

bool SpeedyKit::create(int rate, int channels) {
    destroy();
    rate_ = rate;
    channels_ = channels;
    stream_ = sonicCreateStream(rate, channels);
    if (!stream_) return false;
    if (!pace_.create(rate)) {
        destroy();
        return false;
    }
    // hop_ gathers one hop of interleaved frames; mono_ holds its channel average for the
    // analysis.
    hop_.assign(static_cast<std::size_t>(pace_.hopFrames()) * channels, 0.0f);
    mono_.assign(static_cast<std::size_t>(pace_.hopFrames()), 0.0f);
    hopFill_ = 0;
    hopsWritten_ = 0;
    inFrames_ = outFrames_ = 0.0;
    nonlinear_ = 0.0f;
    speed_ = 1.0f;
    return true;
}

bool SpeedyKit::restart() {
    if (stream_) sonicDestroyStream(stream_);
    stream_ = sonicCreateStream(rate_, channels_);
    pace_.reset();
    hopFill_ = 0;
    hopsWritten_ = 0;
    inFrames_ = outFrames_ = 0.0;
    if (stream_) sonicSetSpeed(stream_, speed_);
    return stream_ != nullptr;
}

void SpeedyKit::destroy() {
    if (stream_) sonicDestroyStream(stream_);
    stream_ = nullptr;
    pace_.destroy();
}

void SpeedyKit::enableNonlinear(float factor) { nonlinear_ = std::clamp(factor, 0.0f, 1.0f); }

void SpeedyKit::setSpeed(float speed) {
    speed_ = speed;
    if (stream_) sonicSetSpeed(stream_, speed);
}

void SpeedyKit::setPitch(float factor) {
    if (stream_) sonicSetPitch(stream_, factor);
}

void SpeedyKit::write(float* frames, int count) {
    if (!stream_ || count <= 0) return;
    const std::size_t samples = static_cast<std::size_t>(count) * channels_;
    for (std::size_t i = 0; i < samples; ++i) frames[i] = std::clamp(frames[i], -1.0f, 1.0f);
    const bool nonlinear = nonlinear_ > 0.0f && speed_ > 1.0f;
    if (!nonlinear) {
        // Frames gathered while nonlinear mode was on go out first, at the speed libsonic was last
        // given, so none are lost when the mode or speed changes.
        writePartialHop();
        sonicSetSpeed(stream_, speed_);
        sonicWriteFloatToStream(stream_, frames, count);
        inFrames_ += count;
        return;
    }
    const int hopFrames = pace_.hopFrames();
    while (count > 0) {
        // A write may end mid-hop; the rest waits in hop_, with hopFill_ counting its frames.
        const int n = std::min(count, hopFrames - hopFill_);
        std::copy(frames, frames + static_cast<std::size_t>(n) * channels_,
                  hop_.begin() + static_cast<std::ptrdiff_t>(hopFill_) * channels_);
        hopFill_ += n;
        frames += static_cast<std::size_t>(n) * channels_;
        count -= n;
        if (hopFill_ == hopFrames) {
            writeHop(hop_.data());
            hopFill_ = 0;
        }
    }
}

void SpeedyKit::writeHop(float* frames) {
    const int hopFrames = pace_.hopFrames();
    for (int i = 0; i < hopFrames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels_; ++c) sum += frames[static_cast<std::size_t>(i) * channels_ + c];
        mono_[i] = sum / channels_;
    }
    // The weight that comes back is the previous hop's; the speed it gives waits in `pending_`
    // until libsonic processes that hop.
    const float speed = hopSpeed(pace_.analyse(mono_.data()));
    // After the shift, pending_[kLag - 1] is the speed computed two calls ago, from the weight of
    // the hop before that one, so three hops back; until more than kLag hops are written, the
    // plain speed is used.
    for (int i = kLag; i > 0; --i) pending_[i] = pending_[i - 1];
    pending_[0] = speed;
    sonicSetSpeed(stream_, hopsWritten_ > kLag ? pending_[kLag - 1] : speed_);
    sonicWriteFloatToStream(stream_, frames, hopFrames);
    ++hopsWritten_;
    inFrames_ += hopFrames;
}

void SpeedyKit::writePartialHop() {
    if (hopFill_ == 0) return;
    sonicWriteFloatToStream(stream_, hop_.data(), hopFill_);
    hopFill_ = 0;
}

float SpeedyKit::hopSpeed(float weight) {
    // Weights relative to the last second's mean, eased by the nonlinear factor.
    const float mean = 1.0f + nonlinear_ * (pace_.meanWeight() - 1.0f);
    const float own = 1.0f + nonlinear_ * (weight - 1.0f);
    // What the output has drifted from input / speed (libsonic still holds about kLag hops of
    // input), in seconds, is corrected over about the next second.
    const double processed = std::max(0.0, inFrames_ - kLag * pace_.hopFrames());
    // Positive when more has come out than input / speed predicts. At 44100 Hz and speed 2, 4410
    // extra frames give 0.1 s of drift and a correction of 1.2, which raises the speed.
    const double drift = (outFrames_ - processed / speed_) / rate_;
    const float correction = std::clamp(static_cast<float>(1.0 + drift * speed_), 0.67f, 1.5f);
    const float top = std::min(3.0f * speed_, 6.0f);
    // With speed 2, factor 1 and mean weight 1.2, an onset of weight 2.3 gets 1.04 and silence at
    // 0.3 gets 8, clamped to 6.
    return std::clamp(speed_ * mean / own * correction, 1.0f, top);
}

int SpeedyKit::read(float* frames, int maxFrames) {
    if (!stream_) return 0;
    const int n = sonicReadFloatFromStream(stream_, frames, maxFrames);
    // Negative counts from libsonic are neither counted as output nor returned.
    if (n > 0) outFrames_ += n;
    return std::max(0, n);
}

void SpeedyKit::flush() {
    if (!stream_) return;
    writePartialHop();
    sonicFlushStream(stream_);
}

}  // namespace tempo
