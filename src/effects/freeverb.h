// Freeverb: the classic Schroeder-Moorer reverb of eight damped comb filters in parallel
// followed by four all-pass filters in series, one such tank per side with slightly longer
// delays on the right for width. The combs' delays are the well-known 44.1 kHz tunings,
// scaled to the stream's rate.
//
// Real-time safe: every buffer is allocated by the constructor; process() neither allocates,
// locks nor blocks. Mix changes glide over 10 ms; room and damping take effect at once (they
// only change how fast the tail fades, which does not click).
#pragma once

#include "effects/linear_ramp.h"

#include <array>
#include <vector>

namespace effects {

struct FreeverbParams {
    float dryMix = 1.0f;    // gain of the untouched signal, 0 .. 1
    float wetMix = 0.0f;    // gain of the reverberated signal, 0 .. 3
    float roomSize = 0.5f;  // 0 .. 1: longer tails as it grows
    float damp = 0.5f;      // 0 .. 1: high frequencies fade faster as it grows
    float width = 1.0f;     // 0 .. 1: 0 gives the same reverb on both sides
};

class Freeverb {
public:
    explicit Freeverb(int sampleRate, const FreeverbParams& params = {});

    void setParams(const FreeverbParams& params);
    // In place on interleaved samples. With two or more channels the first two are the left
    // and right sides and the others pass untouched; one channel is reverberated as mono.
    void process(float* buffer, int frames, int channels);
    void clear();

    // The time (seconds) the tail of a tank takes to fall by 60 dB with no damping, for the
    // average comb of this design at `sampleRate`.
    static float decayTime(float roomSize, int sampleRate);

private:
    static constexpr int kCombs = 8;       // per side
    static constexpr int kAllPasses = 4;   // per side
    static constexpr int kBlock = 256;

    void runBlock(float* buffer, int frames, int channels);

    int ramp_;
    // Combs 0-7 are the left tank, 8-15 the right. All lines are powers of two long and share
    // one write position, so a delay is an offset from that position.
    std::vector<float> combLines_;
    std::vector<float> allPassLines_;
    int combMask_ = 0;
    int combSize_ = 0;
    int allPassSize_ = 0;
    unsigned position_ = 0;
    std::array<int, 2 * kCombs> combDelay_{};
    std::array<float, 2 * kCombs> combFilter_{};
    std::array<int, 2 * kAllPasses> allPassDelay_{};

    float feedback_ = 0.84f;
    float damp1_ = 0.2f;
    float damp2_ = 0.8f;
    LinearRamp dry_{1.0f};
    LinearRamp wet1_{0.0f};
    LinearRamp wet2_{0.0f};

    alignas(16) std::array<float, kBlock * 2 * kCombs> combTaps_{};
    std::array<float, kBlock> input_{};
    std::array<float, kBlock> left_{};
    std::array<float, kBlock> right_{};
};

}  // namespace effects
