/*
 * Applies a feedback echo in place to interleaved audio, with one circular delay line per channel.
 * All lines share one write position that wraps through mask_. setParams clamps the settings, and
 * when the delay in frames changes it starts a linear cross-fade from reads at the old delay to
 * reads at the new one, while the dry and wet gains glide through ramps. process uses a
 * register-only loop for steady two-channel audio and otherwise a per-frame loop that advances the
 * ramps and the cross-fade.
 */
#include "effects/echo.h"

#include "effects/delay_lines.h"
#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr float kMaxFeedback = 0.99f;

}  // namespace

Echo::Echo(int sampleRate, const EchoParams& params) : sampleRate_(std::max(1, sampleRate)), ramp_(rampFrames(sampleRate)) {
    // One slot more than the longest delay in frames, rounded to a power of two so that positions
    // can wrap with a mask instead of a modulo.
    size_ = powerOfTwoAbove(static_cast<int>(std::ceil(kMaxDelay * sampleRate_)) + 1);
    // Unsigned wrap-around keeps (pos - delay) & mask correct even when pos < delay: with 16
    // slots, pos 5 and delay 10 read slot 11.
    mask_ = static_cast<unsigned>(size_ - 1);
    lines_.assign(lineStride(size_) * kMaxChannels, 0.0f);
    setParams(params);
    // These lines undo the cross-fade that setParams just began from the initial delay_, and jump
    // to the target mix, so the first buffer has no glide.
    oldDelay_ = delay_;
    fadeLeft_ = 0;
    dry_.jumpTo(dry_.target());
    wet_.jumpTo(wet_.target());
}

void Echo::setParams(const EchoParams& p) {
    dry_.setTarget(std::clamp(p.dryMix, 0.0f, 1.0f), ramp_);
    wet_.setTarget(std::clamp(p.wetMix, 0.0f, 1.0f), ramp_);
    feedback_ = std::clamp(p.feedback, 0.0f, kMaxFeedback);
    stereo_ = p.stereo;
    // Converts seconds to whole frames, at least 1 and at most kMaxDelay seconds' worth: 0.3 s at
    // 44100 Hz gives 13230 frames.
    const int delay = std::clamp(static_cast<int>(std::lround(p.delay * sampleRate_)), 1,
                                 static_cast<int>(kMaxDelay * sampleRate_));
    if (delay != delay_) {
        // A change during a cross-fade starts a new one from whichever delay is heard more now.
        if (fadeLeft_ > ramp_ / 2) delay_ = oldDelay_;
        oldDelay_ = delay_;
        delay_ = delay;
        fadeLeft_ = ramp_;
    }
}

void Echo::clear() { std::fill(lines_.begin(), lines_.end(), 0.0f); }

void Echo::process(float* buffer, int frames, int channels) {
    if (channels < 1) return;
    FlushDenormals guard;
    const int used = std::min(channels, kMaxChannels);
    const bool cross = stereo_ && used >= 2;
    const std::size_t size = lineStride(size_);  // from one line to the next
    const float feedback = feedback_;
    unsigned pos = position_;
    // Steady means no delay fade and neither gain ramping, so the gains and the delay stay fixed
    // for the whole buffer.
    if (channels == 2 && fadeLeft_ == 0 && !dry_.ramping() && !wet_.ramping()) {
        // Steady stereo: the common case, with everything in registers.
        float* left = lines_.data();
        float* right = left + size;
        const float dry = dry_.current();
        const float wet = wet_.current();
        const unsigned delay = static_cast<unsigned>(delay_);
        const unsigned mask = mask_;
        for (int n = 0; n < frames; ++n, ++pos) {
            float* frame = buffer + 2 * static_cast<std::size_t>(n);
            const unsigned read = (pos - delay) & mask;
            const unsigned write = pos & mask;
            const float dl = left[read];
            const float dr = right[read];
            const float xl = frame[0];
            const float xr = frame[1];
            left[write] = xl + feedback * (cross ? dr : dl);
            right[write] = xr + feedback * (cross ? dl : dr);
            frame[0] = dry * xl + wet * dl;
            frame[1] = dry * xr + wet * dr;
        }
        position_ = pos;
        return;
    }
    for (int n = 0; n < frames; ++n, ++pos) {
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        const float dry = dry_.next();
        const float wet = wet_.next();
        float t = 1.0f;
        if (fadeLeft_ > 0) {
            // t is 0 on the first frame after a change and rises to 1 - 1/ramp_ on the fade's last
            // frame; after that it stays 1.
            t = 1.0f - static_cast<float>(fadeLeft_) / static_cast<float>(ramp_);
            --fadeLeft_;
        }
        const unsigned readNew = (pos - static_cast<unsigned>(delay_)) & mask_;
        const unsigned readOld = (pos - static_cast<unsigned>(oldDelay_)) & mask_;
        const unsigned write = pos & mask_;
        // Every channel's delayed sample is read before any write, because in stereo mode the
        // write to channel 0 needs channel 1's read.
        float delayed[kMaxChannels];
        for (int c = 0; c < used; ++c) {
            const float* line = lines_.data() + c * size;
            delayed[c] = t < 1.0f ? line[readOld] + (line[readNew] - line[readOld]) * t : line[readNew];
        }
        for (int c = 0; c < used; ++c) {
            // In stereo mode channels 0 and 1 feed each other; the others feed themselves.
            const int from = cross && c < 2 ? 1 - c : c;
            lines_[c * size + write] = frame[c] + feedback * delayed[from];
            frame[c] = dry * frame[c] + wet * delayed[c];
        }
    }
    position_ = pos;
}

}  // namespace effects
