// A plain gain on every channel (the EQ's preamp). Gain changes glide over 10 ms; at a steady
// gain of exactly 1 the samples are left untouched.
#pragma once

#include "effects/linear_ramp.h"

namespace effects {

class GainStage {
public:
    GainStage(int sampleRate, float gain) : ramp_(rampFrames(sampleRate)), gain_(gain) {}

    void setGain(float gain) { gain_.setTarget(gain, ramp_); }
    void process(float* buffer, int frames, int channels);

private:
    int ramp_;
    LinearRamp gain_;
};

}  // namespace effects
