// Stereo width: the side signal (half the difference of the channels) is scaled while the mid
// signal (their mean) stays, so 0 gives mono, 1 leaves the sound as it is and 2 doubles the
// difference. Only two-channel streams are touched. The width glides over 10 ms when changed;
// at a steady width of exactly 1 the samples are left untouched.
#pragma once

#include "effects/linear_ramp.h"

namespace effects {

class StereoWidth {
public:
    StereoWidth(int sampleRate, float width) : ramp_(rampFrames(sampleRate)), width_(width) {}

    void setWidth(float width) { width_.setTarget(width, ramp_); }
    void process(float* buffer, int frames, int channels);

private:
    int ramp_;
    LinearRamp width_;
};

}  // namespace effects
