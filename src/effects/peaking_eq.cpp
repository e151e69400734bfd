#include "effects/peaking_eq.h"

#include "effects/flush_denormals.h"
#include "effects/linear_ramp.h"

#include <algorithm>
#include <cmath>

namespace effects {

BiquadCoefficients designPeakingEq(const PeakingEqParams& p, int sampleRate) {
    const double rate = std::max(1, sampleRate);
    const double center = std::clamp(static_cast<double>(p.centerHz), 1.0, 0.49 * rate);
    const double bandwidth = std::clamp(static_cast<double>(p.bandwidthOctaves), 0.01, 10.0);
    const double a = std::pow(10.0, p.gainDb / 40.0);
    const double w0 = 2.0 * M_PI * center / rate;
    const double sinW = std::sin(w0);
    const double cosW = std::cos(w0);
    const double alpha = sinW * std::sinh(std::log(2.0) / 2.0 * bandwidth * w0 / sinW);
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = static_cast<float>((1.0 + alpha * a) / a0);
    c.b1 = static_cast<float>(-2.0 * cosW / a0);
    c.b2 = static_cast<float>((1.0 - alpha * a) / a0);
    c.a1 = static_cast<float>(-2.0 * cosW / a0);
    c.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    return c;
}

PeakingEq::PeakingEq(int sampleRate, const PeakingEqParams& params)
    : sampleRate_(sampleRate), ramp_(rampFrames(sampleRate)), params_(params) {
    current_ = target_ = designPeakingEq(params_, sampleRate_);
}

void PeakingEq::setParams(const PeakingEqParams& p) {
    if (p.centerHz == params_.centerHz && p.gainDb == params_.gainDb && p.bandwidthOctaves == params_.bandwidthOctaves)
        return;
    params_ = p;
    target_ = designPeakingEq(p, sampleRate_);
    const float inv = 1.0f / static_cast<float>(ramp_);
    step_.b0 = (target_.b0 - current_.b0) * inv;
    step_.b1 = (target_.b1 - current_.b1) * inv;
    step_.b2 = (target_.b2 - current_.b2) * inv;
    step_.a1 = (target_.a1 - current_.a1) * inv;
    step_.a2 = (target_.a2 - current_.a2) * inv;
    remaining_ = ramp_;
}

void PeakingEq::process(float* buffer, int frames, int channels) {
    if (channels < 1) return;
    FlushDenormals guard;
    const int used = std::min(channels, kMaxChannels);
    int n = 0;
    // While gliding, the coefficients move one step per frame.
    for (; n < frames && remaining_ > 0; ++n) {
        if (--remaining_ == 0) {
            current_ = target_;
        } else {
            current_.b0 += step_.b0;
            current_.b1 += step_.b1;
            current_.b2 += step_.b2;
            current_.a1 += step_.a1;
            current_.a2 += step_.a2;
        }
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        for (int c = 0; c < used; ++c) {
            auto& s = state_[c];
            const float x = frame[c];
            const float y = current_.b0 * x + s[0];
            s[0] = current_.b1 * x - current_.a1 * y + s[1];
            s[1] = current_.b2 * x - current_.a2 * y;
            frame[c] = y;
        }
    }
    const BiquadCoefficients k = current_;
    for (int c = 0; c < used; ++c) {
        float s0 = state_[c][0];
        float s1 = state_[c][1];
        float* sample = buffer + static_cast<std::size_t>(n) * channels + c;
        for (int i = n; i < frames; ++i, sample += channels) {
            const float x = *sample;
            const float y = k.b0 * x + s0;
            s0 = k.b1 * x - k.a1 * y + s1;
            s1 = k.b2 * x - k.a2 * y;
            *sample = y;
        }
        state_[c][0] = s0;
        state_[c][1] = s1;
    }
}

}  // namespace effects
