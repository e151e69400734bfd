// One band of parametric EQ: the peaking filter of Robert Bristow-Johnson's audio EQ cookbook,
// with its width given in octaves. The gain at the centre frequency is exactly the gain asked
// for. A parameter change glides the filter coefficients from the old to the new design over
// 10 ms, so stepping the gain does not click.
#pragma once

#include <array>

namespace effects {

struct PeakingEqParams {
    float centerHz = 1000.0f;
    float gainDb = 0.0f;
    float bandwidthOctaves = 2.5f;
};

struct BiquadCoefficients {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // normalised so a0 = 1
};

// The cookbook design; the centre is kept below 0.49 x the sample rate.
BiquadCoefficients designPeakingEq(const PeakingEqParams& params, int sampleRate);

class PeakingEq {
public:
    static constexpr int kMaxChannels = 8;

    explicit PeakingEq(int sampleRate, const PeakingEqParams& params = {});

    void setParams(const PeakingEqParams& params);
    // In place on the first kMaxChannels channels.
    void process(float* buffer, int frames, int channels);

private:
    int sampleRate_;
    int ramp_;
    PeakingEqParams params_;
    BiquadCoefficients current_;
    BiquadCoefficients target_;
    BiquadCoefficients step_;
    int remaining_ = 0;
    std::array<std::array<float, 2>, kMaxChannels> state_{};
};

}  // namespace effects
