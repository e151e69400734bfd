// A reverb with the four controls of the DirectX 8 "Waves" reverb: input gain, reverb mix,
// reverb time and the high-frequency decay ratio. The dry signal passes at the input gain and
// the tail, made by the shared feedback-delay-network engine, is added at the reverb mix.
#pragma once

#include "effects/fdn_reverb.h"
#include "effects/linear_ramp.h"

#include <array>

namespace effects {

struct Dx8ReverbParams {
    float inGainDb = 0.0f;        // -96 .. 0
    float reverbMixDb = 0.0f;     // -96 .. 0
    float reverbTimeMs = 1000.0f; // 0.001 .. 3000
    float hfRatio = 0.001f;       // 0.001 .. 0.999: high-frequency decay time / reverb time
};

class Dx8Reverb {
public:
    explicit Dx8Reverb(int sampleRate, const Dx8ReverbParams& params = {});

    void setParams(const Dx8ReverbParams& params);
    // In place; two or more channels: the first two are reverberated, the rest pass.
    void process(float* buffer, int frames, int channels);
    void clear() { tail_.clear(); }

private:
    static constexpr int kBlock = 256;

    int ramp_;
    FdnReverb tail_;
    LinearRamp inGain_{1.0f};
    LinearRamp mix_{1.0f};
    std::array<float, kBlock> input_{};
    std::array<float, kBlock> left_{};
    std::array<float, kBlock> right_{};
};

}  // namespace effects
