// The late-reverberation engine shared by the DX8-style and I3DL2 reverbs: a feedback delay
// network of eight delay lines mixed through an orthogonal (Hadamard) matrix, fed through a
// chain of input all-pass diffusers. Each line carries a one-pole filter that sets how much
// it loses per pass, so the tail falls by 60 dB in exactly the decay time at low frequencies
// and in decay time x HF ratio at the reference frequency. The output is scaled so that the
// tail's total energy does not depend on the decay time (a longer tail is longer, not louder).
//
// Real-time safe: all memory is allocated by the constructor. A change of density (the line
// lengths) cross-fades every line from its old to its new length over 10 ms.
#pragma once

#include "effects/decay_filter.h"
#include "effects/linear_ramp.h"

#include <array>
#include <vector>

namespace effects {

struct FdnSettings {
    float decaySeconds = 1.0f;     // RT60 at low frequencies
    float hfRatio = 1.0f;          // RT60 at the reference frequency / RT60 at low frequencies
    float hfReferenceHz = 5000.0f;
    float density = 1.0f;          // 0 .. 1: shorter lines (sparser modes) towards 0
    float diffusion = 1.0f;        // 0 .. 1: input smearing, from separate echoes to a wash
};

class FdnReverb {
public:
    static constexpr int kLines = 8;

    explicit FdnReverb(int sampleRate);

    void configure(const FdnSettings& settings);
    // Ends any glide or cross-fade that configure() started (for a processor just built).
    void snapToSettings();
    // Reverberates the mono `input` and writes the two sides of the tail (not added).
    void process(const float* input, float* left, float* right, int frames);
    void clear();

private:
    static constexpr int kDiffusers = 4;
    static constexpr int kBlock = 256;

    void updateLengths(float density);
    void runBlock(const float* input, float* left, float* right, int frames);
    void runNetwork(const float* x, float* left, float* right, int frames);

    int sampleRate_;
    int ramp_;
    FdnSettings settings_;
    bool configured_ = false;

    std::vector<float> lines_;          // kLines lines of lineSize_ floats
    int lineSize_ = 0;
    unsigned lineMask_ = 0;
    std::array<int, kLines> delay_{};
    std::array<int, kLines> oldDelay_{};
    int fadeTotal_ = 0;
    int fadeLeft_ = 0;
    std::array<OnePole, kLines> filter_{};
    std::array<float, kLines> filterState_{};
    LinearRamp outputScale_{0.0f};

    std::vector<float> diffuserLines_;  // kDiffusers lines of diffuserSize_ floats
    int diffuserSize_ = 0;
    std::array<int, kDiffusers> diffuserDelay_{};
    float diffuserGain_ = 0.7f;

    std::array<float, kBlock> diffused_{};
    alignas(16) std::array<float, kBlock * kLines> taps_{};      // frame by frame, line by line
    alignas(16) std::array<float, kBlock * kLines> fadeTaps_{};
    unsigned position_ = 0;
};

}  // namespace effects
