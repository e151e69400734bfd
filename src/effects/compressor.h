// A feed-forward compressor with a soft knee. A peak detector (it catches every new maximum at
// once and lets go at the release time) follows the loudest channel, so the stereo image stays
// put, and the level it reads is smoothed at the attack time; above the threshold the level is reduced by the ratio, with a 6 dB wide knee
// easing into it; the output gain is added last.
//
// Real-time safe. Threshold, ratio and output gain glide over 10 ms when changed.
#pragma once

#include "effects/linear_ramp.h"

namespace effects {

struct CompressorParams {
    float gainDb = 0.0f;        // output gain, -60 .. 60
    float thresholdDb = -15.0f; // -60 .. 0
    float ratio = 3.0f;         // 1 .. 100
    float attackMs = 10.0f;     // 0.01 .. 1000
    float releaseMs = 200.0f;   // 0.01 .. 5000
};

class Compressor {
public:
    static constexpr float kKneeDb = 6.0f;

    explicit Compressor(int sampleRate, const CompressorParams& params = {});

    void setParams(const CompressorParams& params);
    void process(float* buffer, int frames, int channels);

    // The static curve: gain change in dB (0 or negative) for a level in dB.
    static float gainChangeDb(float levelDb, float thresholdDb, float ratio);

private:
    int sampleRate_;
    int ramp_;
    float attack_ = 0.0f;   // per-sample smoothing coefficients
    float release_ = 0.0f;
    float peak_ = 0.0f;
    float envelope_ = 0.0f;
    LinearRamp threshold_{-15.0f};
    LinearRamp slope_{1.0f / 3.0f - 1.0f};  // 1 / ratio - 1
    LinearRamp makeup_{1.0f};
};

}  // namespace effects
