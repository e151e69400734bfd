/*
 * Runs the preamp and three peaking biquads in series over interleaved audio. setParams designs
 * new target coefficients and per-frame steps. process then picks one of two paths. The gliding
 * path steps the preamp and the coefficients frame by frame for any channel count. The steady
 * stereo path runs both channels in one vector filter. Both paths read and write the same
 * per-channel filter states, so they can take turns between buffers without a break in the
 * filters.
 */
#include "effects/three_band_eq.h"

#include "effects/flush_denormals.h"
#include "effects/simd.h"

#include <algorithm>
#include <cstddef>

namespace effects {

namespace {

inline float biquad(const BiquadCoefficients& k, float x, float& x1, float& x2, float& y1, float& y2) {
    // Computed in the same order as the vector path, so both paths follow the same arithmetic.
    const float y = (k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a2 * y2) - k.a1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

}  // namespace

ThreeBandEq::ThreeBandEq(int sampleRate, const ThreeBandEqParams& params)
    : sampleRate_(sampleRate), ramp_(rampFrames(sampleRate)), params_(params), preamp_(params.preampGain) {
    // Current and target start equal and remaining_ is 0, so the first buffer already plays the
    // requested curve with no glide.
    for (int b = 0; b < kBands; ++b) current_[b] = target_[b] = designPeakingEq(params.bands[b], sampleRate_);
}

void ThreeBandEq::setParams(const ThreeBandEqParams& p) {
    preamp_.setTarget(p.preampGain, ramp_);
    // The preamp glide is always retargeted. When the bands are unchanged the coefficients keep
    // their state, so a glide already running goes on toward its old target.
    if (p.bands == params_.bands) return;
    params_ = p;
    // Each coefficient moves by a fixed step per frame. With ramp_ = 4, frames 1 to 3 add one step
    // each and frame 4 copies the target exactly, which discards any rounding drift from the sums.
    const float inv = 1.0f / static_cast<float>(ramp_);
    for (int b = 0; b < kBands; ++b) {
        target_[b] = designPeakingEq(p.bands[b], sampleRate_);
        step_[b].b0 = (target_[b].b0 - current_[b].b0) * inv;
        step_[b].b1 = (target_[b].b1 - current_[b].b1) * inv;
        step_[b].b2 = (target_[b].b2 - current_[b].b2) * inv;
        step_[b].a1 = (target_[b].a1 - current_[b].a1) * inv;
        step_[b].a2 = (target_[b].a2 - current_[b].a2) * inv;
    }
    remaining_ = ramp_;
}

void ThreeBandEq::processGliding(float* buffer, int frames, int channels, int used) {
    for (int n = 0; n < frames; ++n) {
        const float gain = preamp_.next();
        // Coefficients change before the frame is filtered, so the first frame after setParams
        // already uses the first step.
        if (remaining_ > 0) {
            if (--remaining_ == 0) {
                current_ = target_;
            } else {
                for (int b = 0; b < kBands; ++b) {
                    current_[b].b0 += step_[b].b0;
                    current_[b].b1 += step_[b].b1;
                    current_[b].b2 += step_[b].b2;
                    current_[b].a1 += step_[b].a1;
                    current_[b].a2 += step_[b].a2;
                }
            }
        }
        // The stride is the full channel count, but only the first `used` channels are filtered;
        // channels past kMaxChannels pass through unchanged.
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        for (int c = 0; c < used; ++c) {
            float v = frame[c] * gain;
            for (int b = 0; b < kBands; ++b) {
                State& s = state_[c][b];
                v = biquad(current_[b], v, s.x1, s.x2, s.y1, s.y2);
            }
            frame[c] = v;
        }
    }
}

void ThreeBandEq::process(float* buffer, int frames, int channels) {
    if (channels < 1 || frames <= 0) return;
    FlushDenormals guard;
    // Mono, multichannel and any buffer that is still gliding take the scalar path; only steady
    // two-channel audio is vectorised.
    const int used = std::min(channels, kMaxChannels);
    if (remaining_ > 0 || preamp_.ramping() || channels != 2) {
        processGliding(buffer, frames, channels, used);
        return;
    }
    // Steady stereo: left and right share one vector (lanes 0 and 1), so each band is one
    // vector filter; the states stay in registers.
    using simd::v4sf;
    struct Band {
        v4sf b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };
    Band band[kBands];
    for (int b = 0; b < kBands; ++b) {
        const BiquadCoefficients& k = current_[b];
        const State& l = state_[0][b];
        const State& r = state_[1][b];
        band[b] = {simd::splat(k.b0), simd::splat(k.b1), simd::splat(k.b2), simd::splat(k.a1), simd::splat(k.a2),
                   v4sf{l.x1, r.x1, 0, 0}, v4sf{l.x2, r.x2, 0, 0}, v4sf{l.y1, r.y1, 0, 0}, v4sf{l.y2, r.y2, 0, 0}};
    }
    const v4sf gain = simd::splat(preamp_.current());
    for (int n = 0; n < frames; ++n) {
        float* frame = buffer + 2 * static_cast<std::size_t>(n);
        v4sf v = v4sf{frame[0], frame[1], 0.0f, 0.0f} * gain;
        for (Band& f : band) {
            const v4sf y = (f.b0 * v + f.b1 * f.x1 + f.b2 * f.x2 - f.a2 * f.y2) - f.a1 * f.y1;
            f.x2 = f.x1;
            f.x1 = v;
            f.y2 = f.y1;
            f.y1 = y;
            v = y;
        }
        frame[0] = v[0];
        frame[1] = v[1];
    }
    for (int b = 0; b < kBands; ++b) {
        // The register states are written back per channel, so a later gliding or steady call
        // resumes each filter where this one stopped.
        for (int c = 0; c < 2; ++c) state_[c][b] = {band[b].x1[c], band[b].x2[c], band[b].y1[c], band[b].y2[c]};
    }
}

}  // namespace effects
