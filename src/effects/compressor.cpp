#include "effects/compressor.h"

#include "effects/fast_math.h"
#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

float smoothing(float ms, int sampleRate) {
    return std::exp(-1.0f / (std::max(ms, 0.001f) * 0.001f * static_cast<float>(sampleRate)));
}

// Gain change in dB with the slope 1 / ratio - 1 already worked out.
inline float curve(float levelDb, float thresholdDb, float slope) {
    const float over = levelDb - thresholdDb;
    constexpr float kHalfKnee = Compressor::kKneeDb / 2.0f;
    if (over <= -kHalfKnee) return 0.0f;
    if (over < kHalfKnee) {
        const float x = over + kHalfKnee;
        return slope * x * x / (2.0f * Compressor::kKneeDb);
    }
    return slope * over;
}

}  // namespace

Compressor::Compressor(int sampleRate, const CompressorParams& params) : sampleRate_(std::max(1, sampleRate)), ramp_(rampFrames(sampleRate)) {
    setParams(params);
    threshold_.jumpTo(threshold_.target());
    slope_.jumpTo(slope_.target());
    makeup_.jumpTo(makeup_.target());
}

float Compressor::gainChangeDb(float levelDb, float thresholdDb, float ratio) {
    return curve(levelDb, thresholdDb, 1.0f / std::max(ratio, 1.0f) - 1.0f);
}

void Compressor::setParams(const CompressorParams& p) {
    attack_ = smoothing(std::clamp(p.attackMs, 0.01f, 1000.0f), sampleRate_);
    release_ = smoothing(std::clamp(p.releaseMs, 0.01f, 5000.0f), sampleRate_);
    threshold_.setTarget(std::clamp(p.thresholdDb, -60.0f, 0.0f), ramp_);
    slope_.setTarget(1.0f / std::clamp(p.ratio, 1.0f, 100.0f) - 1.0f, ramp_);
    makeup_.setTarget(std::pow(10.0f, std::clamp(p.gainDb, -60.0f, 60.0f) / 20.0f), ramp_);
}

void Compressor::process(float* buffer, int frames, int channels) {
    if (channels < 1) return;
    FlushDenormals guard;
    const float attack = attack_;
    const float release = release_;
    float peak = peak_;
    float env = envelope_;
    // Below the knee nothing is computed in decibels: the level only has to be compared with
    // the knee's start, worked out once while the threshold is steady.
    const bool steady = !threshold_.ramping() && !slope_.ramping();
    const float kneeStart = fastDbToLinear(threshold_.current() - kKneeDb / 2.0f);
    for (int n = 0; n < frames; ++n) {
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        float level = 0.0f;
        for (int c = 0; c < channels; ++c) level = std::max(level, std::fabs(frame[c]));
        // Decoupled detector: the peak jumps to every new maximum and falls at the release
        // rate; the envelope follows it at the attack rate. A steady tone thus reads at its
        // peak level, whatever the attack time.
        peak = std::max(level, level + release * (peak - level));
        env = peak + attack * (env - peak);

        const float threshold = threshold_.next();
        const float slope = slope_.next();
        float gain = makeup_.next();
        if (!steady || env > kneeStart) {
            const float changeDb = curve(fastLinearToDb(std::max(env, 1e-9f)), threshold, slope);
            if (changeDb < 0.0f) gain *= fastDbToLinear(changeDb);
        }
        if (gain != 1.0f)
            for (int c = 0; c < channels; ++c) frame[c] *= gain;
    }
    peak_ = peak;
    envelope_ = env;
}

}  // namespace effects
