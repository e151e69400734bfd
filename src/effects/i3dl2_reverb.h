// An environmental reverb with the I3DL2 controls: a room level with its high-frequency
// attenuation, early reflections (level and delay), the late reverberation (level, delay after
// the reflections, decay time and its high-frequency ratio, diffusion, density) and the
// reference frequency for the high-frequency controls. Levels are in millibels (1/100 dB).
//
// The reflections are a fixed pattern of taps on a pre-delay line, the late reverberation is
// the shared feedback-delay-network engine; both are added to the untouched dry signal.
#pragma once

#include "effects/decay_filter.h"
#include "effects/fdn_reverb.h"
#include "effects/linear_ramp.h"

#include <array>
#include <vector>

namespace effects {

struct I3dl2ReverbParams {
    int room = -1000;                // mB, -10000 .. 0: level of everything reflected
    int roomHF = -100;               // mB, -10000 .. 0: extra attenuation at hfReference
    float decayTime = 1.49f;         // s, 0.1 .. 20
    float decayHFRatio = 0.83f;      // 0.1 .. 2
    int reflections = -2602;         // mB, -10000 .. 1000, relative to room
    float reflectionsDelay = 0.007f; // s, 0 .. 0.3, after the direct sound
    int reverb = 200;                // mB, -10000 .. 2000, relative to room
    float reverbDelay = 0.011f;      // s, 0 .. 0.1, after the first reflection
    float diffusion = 100.0f;        // %, 0 .. 100
    float density = 100.0f;          // %, 0 .. 100
    float hfReference = 5000.0f;     // Hz, 20 .. 20000
};

class I3dl2Reverb {
public:
    explicit I3dl2Reverb(int sampleRate, const I3dl2ReverbParams& params = {});

    void setParams(const I3dl2ReverbParams& params);
    // In place; two or more channels: the first two are reverberated, the rest pass.
    void process(float* buffer, int frames, int channels);
    void clear();

private:
    static constexpr int kBlock = 256;
    static constexpr int kTaps = 6;  // reflections per side

    int sampleRate_;
    int ramp_;
    FdnReverb tail_;
    OnePole roomHf_{};
    float roomHfState_ = 0.0f;
    std::vector<float> preDelay_;
    unsigned preDelayMask_ = 0;
    unsigned position_ = 0;
    std::array<int, kTaps> leftTap_{};
    std::array<int, kTaps> rightTap_{};
    int lateTap_ = 0;
    LinearRamp reflectionsGain_{0.0f};
    LinearRamp reverbGain_{0.0f};
    std::array<float, kBlock> lateInput_{};
    std::array<float, kBlock> early_[2]{};
    std::array<float, kBlock> late_[2]{};
};

}  // namespace effects
