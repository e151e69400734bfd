/*
 * A compressor that computes a new gain once per kControlFrames frames and interpolates linearly
 * to it across the next control block. process tracks the absolute peak of each block. controlGain
 * turns that peak into a gain through a peak/envelope detector and a soft-knee curve. Threshold,
 * slope and makeup each move one ramp step per control point, so a setParams change fades in over
 * rampSteps_ points. The interpolation state carries across calls, so control blocks are
 * independent of buffer sizes.
 */
#include "effects/compressor.h"

#include "effects/fast_math.h"
#include "effects/simd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace effects {

namespace {

float smoothingPerControlPoint(float ms, int sampleRate) {
    // The coefficient is exp(-kControlFrames / time in samples). At 48000 Hz, 10 ms is 480
    // samples; if kControlFrames is 16, this gives exp(-16/480) ≈ 0.967. The 0.001 floor keeps the
    // divisor from being zero.
    const float samples = std::max(ms, 0.001f) * 0.001f * static_cast<float>(sampleRate);
    return std::exp(-static_cast<float>(Compressor::kControlFrames) / samples);
}

// Gain change in dB with the slope 1 / ratio - 1 already worked out.
inline float curve(float levelDb, float thresholdDb, float slope) {
    const float over = levelDb - thresholdDb;
    constexpr float kHalfKnee = Compressor::kKneeDb / 2.0f;
    // The soft knee gives no change up to half a knee below the threshold and a quadratic curve
    // inside the knee. At the knee's top end, x equals kKneeDb, so the value is slope·kKneeDb/2,
    // meeting the straight line above.
    if (over <= -kHalfKnee) return 0.0f;
    if (over < kHalfKnee) {
        const float x = over + kHalfKnee;
        return slope * x * x / (2.0f * Compressor::kKneeDb);
    }
    return slope * over;
}

}  // namespace

Compressor::Compressor(int sampleRate, const CompressorParams& params)
    : sampleRate_(std::max(1, sampleRate)), rampSteps_(std::max(1, rampFrames(sampleRate) / kControlFrames)) {
    setParams(params);
    // Jumping all three ramps makes the first buffer run at the given settings, with no ramp from
    // default values.
    threshold_.jumpTo(threshold_.target());
    slope_.jumpTo(slope_.target());
    makeup_.jumpTo(makeup_.target());
    // The interpolation starts and ends at the makeup gain, so the first control block applies
    // makeup alone.
    from_ = to_ = makeup_.current();
}

float Compressor::gainChangeDb(float levelDb, float thresholdDb, float ratio) {
    // A ratio below 1 is treated as 1, which gives slope 0 and no change.
    return curve(levelDb, thresholdDb, 1.0f / std::max(ratio, 1.0f) - 1.0f);
}

void Compressor::setParams(const CompressorParams& p) {
    attack_ = smoothingPerControlPoint(std::clamp(p.attackMs, 0.01f, 1000.0f), sampleRate_);
    release_ = smoothingPerControlPoint(std::clamp(p.releaseMs, 0.01f, 5000.0f), sampleRate_);
    threshold_.setTarget(std::clamp(p.thresholdDb, -60.0f, 0.0f), rampSteps_);
    // A ratio of 4 gives a slope of -0.75: 10 dB above the knee yields -7.5 dB.
    slope_.setTarget(1.0f / std::clamp(p.ratio, 1.0f, 100.0f) - 1.0f, rampSteps_);
    makeup_.setTarget(std::pow(10.0f, std::clamp(p.gainDb, -60.0f, 60.0f) / 20.0f), rampSteps_);
}

float Compressor::controlGain(float loudest) {
    // Decoupled detector: the peak jumps to every new maximum and falls at the release rate;
    // the envelope follows it at the attack rate. A steady tone reads at its peak level,
    // whatever the attack time.
    peak_ = std::max(loudest, loudest + release_ * (peak_ - loudest));
    envelope_ = peak_ + attack_ * (envelope_ - peak_);
    const float threshold = threshold_.next();
    const float slope = slope_.next();
    float gain = makeup_.next();
    // Below the knee's start no decibels are needed.
    if (envelope_ > 1e-9f && fastLinearToDb(envelope_) > threshold - kKneeDb / 2.0f) {
        const float changeDb = curve(fastLinearToDb(envelope_), threshold, slope);
        gain *= fastDbToLinear(changeDb);
    }
    return gain;
}

void Compressor::process(float* buffer, int frames, int channels) {
    if (channels < 1 || frames <= 0) return;
    // The gain of the current 16 frames in locals: the compiler keeps them in registers.
    float from = from_;
    float to = to_;
    int pending = pending_;
    float loudest = loudest_;
    int n = 0;
    while (n < frames) {
        const int span = std::min(frames - n, kControlFrames - pending);
        float* start = buffer + static_cast<std::size_t>(n) * channels;
        const std::size_t count = static_cast<std::size_t>(span) * channels;
        simd::v4sf loudest4 = simd::splat(loudest);
        std::size_t i = 0;
        // Samples of all channels are scanned together, four at a time; the remainder is scanned
        // as scalars.
        for (; i + 4 <= count; i += 4) loudest4 = simd::max(loudest4, simd::abs(simd::load(start + i)));
        loudest = simd::maxOf(loudest4);
        for (; i < count; ++i) loudest = std::max(loudest, std::fabs(start[i]));
        // When both ends of the interpolation are unity, the multiply is skipped.
        if (from != 1.0f || to != 1.0f) {
            const float step = (to - from) / static_cast<float>(kControlFrames);
            // g resumes where the previous call stopped, and is stepped before use, so the block's
            // last frame gets exactly `to`. With from 1, to 0.5 and 16 control frames, the step is
            // -0.03125: frame 0 gets 0.96875 and frame 15 gets 0.5.
            float g = from + step * static_cast<float>(pending);
            if (channels == 2) {
                for (int f = 0; f < span; ++f) {
                    g += step;
                    start[2 * f] *= g;
                    start[2 * f + 1] *= g;
                }
            } else {
                for (int f = 0; f < span; ++f) {
                    g += step;
                    float* frame = start + static_cast<std::size_t>(f) * channels;
                    for (int c = 0; c < channels; ++c) frame[c] *= g;
                }
            }
        }
        pending += span;
        n += span;
        // The gain worked out from a block's peak is reached over the following block, which makes
        // the gain lag by one control block.
        if (pending == kControlFrames) {
            from = to;
            to = controlGain(loudest);
            loudest = 0.0f;
            pending = 0;
        }
    }
    // The locals are written back, so the next call continues mid-block.
    from_ = from;
    to_ = to;
    pending_ = pending;
    loudest_ = loudest;
}

}  // namespace effects
