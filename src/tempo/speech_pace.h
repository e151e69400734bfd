// The analysis behind the nonlinear speed-up: every 10 ms hop of mono audio gets a weight, how
// much of its duration is worth keeping. A 20 ms Hann window over the hop and the one before
// gives the energy and the spectral flux; both are judged against the last second. Silence
// weighs least, steady sound more, onsets (a rise in energy or a burst of new spectrum) most.
#pragma once

#include <fftw3.h>

#include <vector>

namespace tempo {

class SpeechPace {
public:
    SpeechPace() = default;
    SpeechPace(const SpeechPace&) = delete;
    SpeechPace& operator=(const SpeechPace&) = delete;
    ~SpeechPace() { destroy(); }

    // Allocates the buffers and makes the FFT plan; false when FFTW cannot.
    bool create(int rate);
    void destroy();
    void reset();  // forgets the audio and the last second's statistics

    int hopFrames() const { return hop_; }
    // Analyses the window ending with `hop` (hopFrames() mono samples) and returns the weight of
    // the hop before it, 0.3 (silence) to 2.3 (a loud onset).
    float analyse(const float* hop);
    // The mean weight over the last second, the one just returned included.
    float meanWeight() const { return count_ > 0 ? static_cast<float>(weightSum_ / count_) : 1.0f; }

private:
    int hop_ = 0, window_ = 0, bins_ = 0;
    float* input_ = nullptr;
    fftwf_complex* spectrum_ = nullptr;
    fftwf_plan plan_ = nullptr;
    std::vector<float> hann_, samples_, magnitude_, previous_;

    // The last second, hop by hop.
    static constexpr int kHistory = 100;
    float level_[kHistory] = {}, flux_[kHistory] = {}, weight_[kHistory] = {};
    int next_ = 0, count_ = 0;
    double weightSum_ = 0.0;
    float lastLevels_[2] = {-120.0f, -120.0f};
};

}  // namespace tempo
