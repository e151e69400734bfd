// A feed-forward compressor with a soft knee. The level detector follows the loudest channel
// (so the stereo image stays put): a peak that catches every new maximum at once and lets go
// at the release time, smoothed at the attack time. Above the threshold the level is reduced
// by the ratio, with a 6 dB wide knee easing into it; the output gain is added last.
//
// The detector and the gain curve run once per 16 frames (0.36 ms at 44.1 kHz) on the
// loudest sample of those frames, and the next 16 frames glide in a straight line to the gain
// found, so the gain never steps. Threshold, ratio and output gain glide over 10 ms when changed.
//
// Real-time safe.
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
    static constexpr int kControlFrames = 16;

    Compressor(int sampleRate, const CompressorParams& params = {});

    void setParams(const CompressorParams& params);
    void process(float* buffer, int frames, int channels);

    // The static curve: gain change in dB (0 or negative) for a level in dB.
    static float gainChangeDb(float levelDb, float thresholdDb, float ratio);

private:
    // The gain for the detector's next control point.
    float controlGain(float loudest);

    int sampleRate_;
    int rampSteps_;        // parameter glides, in control points
    float attack_ = 0.0f;  // smoothing coefficients per control point
    float release_ = 0.0f;
    float peak_ = 0.0f;
    float envelope_ = 0.0f;
    float from_ = 1.0f;    // gain at the start of the current 16 frames
    float to_ = 1.0f;      // gain at their end
    float loudest_ = 0.0f; // of the current 16 frames so far
    int pending_ = 0;      // frames of the current 16 done
    LinearRamp threshold_{-15.0f};
    LinearRamp slope_{1.0f / 3.0f - 1.0f};  // 1 / ratio - 1
    LinearRamp makeup_{1.0f};
};

}  // namespace effects
