// Echo: each channel is repeated after a delay, every repeat fed back at the feedback gain.
// In stereo mode the repeats cross sides (left feeds the right line and the other way round),
// so successive echoes alternate between the speakers.
//
// Real-time safe: the delay lines are allocated for the longest delay (2 s) by the
// constructor. Mix changes glide over 10 ms; a delay change cross-fades from the old delay to
// the new one over 10 ms instead of jumping.
#pragma once

#include "effects/linear_ramp.h"

#include <vector>

namespace effects {

struct EchoParams {
    float dryMix = 1.0f;   // 0 .. 1
    float wetMix = 0.5f;   // 0 .. 1
    float feedback = 0.5f; // 0 .. 0.99
    float delay = 0.3f;    // seconds, up to kMaxDelay
    bool stereo = false;   // cross-feed the two sides
};

class Echo {
public:
    static constexpr float kMaxDelay = 2.0f;
    static constexpr int kMaxChannels = 8;

    explicit Echo(int sampleRate, const EchoParams& params = {});

    void setParams(const EchoParams& params);
    // In place on the first kMaxChannels channels.
    void process(float* buffer, int frames, int channels);
    void clear();

private:
    int sampleRate_;
    int ramp_;
    std::vector<float> lines_;  // kMaxChannels lines of size_ floats
    int size_ = 0;
    unsigned mask_ = 0;
    unsigned position_ = 0;
    int delay_ = 1;
    int oldDelay_ = 1;
    int fadeLeft_ = 0;
    float feedback_ = 0.0f;
    bool stereo_ = false;
    LinearRamp dry_{1.0f};
    LinearRamp wet_{0.0f};
};

}  // namespace effects
