// Removes what sits in the centre of a stereo mix (a voice, usually) in the frequency domain.
//
// Frames of N = 4096 samples, taken every H = 1024 samples, are windowed with a symmetric Hann
// window and transformed. In every bin the mid (M = (L + R) / 2) and side (S = (L - R) / 2)
// parts are compared: r = |M| / (|M| + |S|) and the phase difference d of L and R; the mid is
// scaled by G = max(0, 1 - ((cos d x 0.5 + 0.5) x 0.3 + r x 0.7) x amount), so a bin that is
// loud in the middle and in phase on both sides loses most of its mid part, while side-only
// content passes. The frames are windowed again and overlap-added.
//
// The output lags the input by exactly N samples (the first N samples out are silence).
//
// The FFT plans are made by the first constructor and shared by every processor after it; the
// constructor must run outside the audio thread (the FFTW planner is not thread-safe).
// process() only executes them and allocates nothing.
#pragma once

#include <fftw3.h>

#include <vector>

namespace effects {

class SpectralCenterRemover {
public:
    static constexpr int kFrame = 4096;
    static constexpr int kHop = kFrame / 4;

    SpectralCenterRemover();
    ~SpectralCenterRemover();
    SpectralCenterRemover(const SpectralCenterRemover&) = delete;
    SpectralCenterRemover& operator=(const SpectralCenterRemover&) = delete;

    // Interleaved stereo, in place. `amount` is 0 .. 1 and is read at each frame.
    void process(float* stereo, int frames, float amount);
    void reset();

    static constexpr int latency() { return kFrame; }

private:
    void processFrame(float amount);

    std::vector<float> window_;
    std::vector<float> synthesis_;   // window x overlap-add normalisation x 1/N
    std::vector<float> inputL_, inputR_;
    std::vector<float> ringL_, ringR_;  // 2N long
    int inputCount_ = 0;
    int readPos_ = 0;
    int available_ = 0;

    float* timeL_ = nullptr;         // FFTW-aligned work arrays
    float* timeR_ = nullptr;
    fftwf_complex* specL_ = nullptr;
    fftwf_complex* specR_ = nullptr;
    fftwf_plan forward_ = nullptr;
    fftwf_plan inverse_ = nullptr;
};

}  // namespace effects
