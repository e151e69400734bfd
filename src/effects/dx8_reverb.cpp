/*
 * Dx8Reverb scales the first two channels by a ramped input gain and feeds their average to the
 * feedback-delay-network tail, at most kBlock frames at a time. It then adds the tail's left and
 * right output at a ramped mix. setParams only sets the ramps' targets and the tail's settings;
 * process moves the ramps frame by frame.
 */
#include "effects/dx8_reverb.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr float kHfReferenceHz = 5000.0f;

// Decibels to amplitude: -6 dB gives about 0.5, and the floor of -96 dB gives about 1.6e-5.
float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

Dx8Reverb::Dx8Reverb(int sampleRate, const Dx8ReverbParams& params) : ramp_(rampFrames(sampleRate)), tail_(sampleRate) {
    setParams(params);
    // Snaps the tail and the ramps to the first settings, so the first buffer does not ramp from
    // the defaults of 1.
    tail_.snapToSettings();
    inGain_.jumpTo(inGain_.target());
    mix_.jumpTo(mix_.target());
}

void Dx8Reverb::setParams(const Dx8ReverbParams& p) {
    inGain_.setTarget(dbToGain(std::clamp(p.inGainDb, -96.0f, 0.0f)), ramp_);
    mix_.setTarget(dbToGain(std::clamp(p.reverbMixDb, -96.0f, 0.0f)), ramp_);
    FdnSettings s;
    s.decaySeconds = std::clamp(p.reverbTimeMs, 0.001f, 3000.0f) / 1000.0f;
    s.hfRatio = std::clamp(p.hfRatio, 0.001f, 0.999f);
    s.hfReferenceHz = kHfReferenceHz;
    tail_.configure(s);
}

void Dx8Reverb::process(float* buffer, int frames, int channels) {
    if (channels < 1) return;
    const bool stereo = channels >= 2;
    // The ramps advance in local copies, which are stored back once the whole buffer is done.
    LinearRamp inGain = inGain_;
    LinearRamp mix = mix_;
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        for (int i = 0; i < n; ++i) {
            float* frame = buffer + static_cast<std::size_t>(i) * channels;
            const float g = inGain.next();
            frame[0] *= g;
            if (stereo) frame[1] *= g;
            input_[i] = stereo ? 0.5f * (frame[0] + frame[1]) : frame[0];
        }
        tail_.process(input_.data(), left_.data(), right_.data(), n);
        for (int i = 0; i < n; ++i) {
            float* frame = buffer + static_cast<std::size_t>(i) * channels;
            const float m = mix.next();
            if (stereo) {
                frame[0] += m * left_[i];
                frame[1] += m * right_[i];
            } else {
                // With one channel, both tail outputs are folded into their average.
                frame[0] += m * 0.5f * (left_[i] + right_[i]);
            }
        }
        buffer += static_cast<std::size_t>(n) * channels;
        frames -= n;
    }
    inGain_ = inGain;
    mix_ = mix;
}

}  // namespace effects
