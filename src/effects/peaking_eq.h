// The peaking filter of Robert Bristow-Johnson's audio EQ cookbook, with its width given in
// octaves: the gain at the centre frequency is exactly the gain asked for, and far from the
// centre the sound is unchanged.
#pragma once

namespace effects {

struct PeakingEqParams {
    float centerHz = 1000.0f;
    float gainDb = 0.0f;
    float bandwidthOctaves = 2.5f;

    bool operator==(const PeakingEqParams&) const = default;
};

struct BiquadCoefficients {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // normalised so a0 = 1
};

// The cookbook design; the centre is kept below 0.49 x the sample rate.
BiquadCoefficients designPeakingEq(const PeakingEqParams& params, int sampleRate);

}  // namespace effects
