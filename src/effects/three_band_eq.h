// The three-band EQ: a preamp gain followed by three peaking bands (bass, mid, treble) in
// series, all in one pass over the buffer so the filters of both sides and all bands run side
// by side. A gain change glides the preamp and the filter coefficients over 10 ms.
//
// Real-time safe: no allocation; filter states are kept per channel for up to kMaxChannels.
#pragma once

#include "effects/linear_ramp.h"
#include "effects/peaking_eq.h"

#include <array>

namespace effects {

struct ThreeBandEqParams {
    float preampGain = 1.0f;                     // linear
    std::array<PeakingEqParams, 3> bands{};      // in processing order
};

class ThreeBandEq {
public:
    static constexpr int kBands = 3;
    static constexpr int kMaxChannels = 8;

    ThreeBandEq(int sampleRate, const ThreeBandEqParams& params);

    void setParams(const ThreeBandEqParams& params);
    // In place on the first kMaxChannels channels.
    void process(float* buffer, int frames, int channels);

private:
    // Direct form I: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct State {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    void processGliding(float* buffer, int frames, int channels, int used);

    int sampleRate_;
    int ramp_;
    ThreeBandEqParams params_;
    LinearRamp preamp_;
    std::array<BiquadCoefficients, kBands> current_{};
    std::array<BiquadCoefficients, kBands> target_{};
    std::array<BiquadCoefficients, kBands> step_{};
    int remaining_ = 0;
    std::array<std::array<State, kBands>, kMaxChannels> state_{};
};

}  // namespace effects
