/*
 * Scores each hop of mono audio for how much of it to keep. create() sizes a two-hop window, a
 * Hann table and an FFTW real-to-complex plan for the sample rate. analyse() slides the window by
 * one hop, measures its level and spectral flux, and judges both against a 100-hop ring of earlier
 * values that it then updates. reset() clears the samples and the ring but keeps the plan, so
 * create() must come first.
 */
#include "tempo/speech_pace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tempo {
namespace {

constexpr float kSilentDb = -60.0f;  // at or below: silence, whatever came before
constexpr float kRangeDb = 40.0f;    // this far below the last second's loudest: silence too

}  // namespace

bool SpeechPace::create(int rate) {
    destroy();
    // At 48000 Hz this gives a hop of 480, a window of 960 and 481 bins; a rate below 100 Hz still
    // gets a one-sample hop.
    hop_ = std::max(1, rate / 100);
    window_ = 2 * hop_;
    bins_ = window_ / 2 + 1;
    input_ = fftwf_alloc_real(static_cast<std::size_t>(window_));
    spectrum_ = fftwf_alloc_complex(static_cast<std::size_t>(bins_));
    if (!input_ || !spectrum_) {
        destroy();
        return false;
    }
    plan_ = fftwf_plan_dft_r2c_1d(window_, input_, spectrum_, FFTW_ESTIMATE);
    if (!plan_) {
        destroy();
        return false;
    }
    hann_.resize(static_cast<std::size_t>(window_));
    for (int i = 0; i < window_; ++i) hann_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * (i + 0.5f) / window_);
    samples_.assign(static_cast<std::size_t>(window_), 0.0f);
    magnitude_.assign(static_cast<std::size_t>(bins_), 0.0f);
    previous_.assign(static_cast<std::size_t>(bins_), 0.0f);
    // Zeroing the samples makes the first windows start from silence rather than from stale audio.
    reset();
    return true;
}

void SpeechPace::destroy() {
    if (plan_) fftwf_destroy_plan(plan_);
    if (input_) fftwf_free(input_);
    if (spectrum_) fftwf_free(spectrum_);
    plan_ = nullptr;
    input_ = nullptr;
    spectrum_ = nullptr;
}

void SpeechPace::reset() {
    std::fill(samples_.begin(), samples_.end(), 0.0f);
    std::fill(previous_.begin(), previous_.end(), 0.0f);
    next_ = count_ = 0;
    weightSum_ = 0.0;
    lastLevels_[0] = lastLevels_[1] = -120.0f;
}

float SpeechPace::analyse(const float* hop) {
    // Drops the older hop and appends the new one, so the window always spans the previous hop and
    // this one.
    std::copy(samples_.begin() + hop_, samples_.end(), samples_.begin());
    std::copy(hop, hop + hop_, samples_.begin() + hop_);
    double energy = 0.0;
    for (int i = 0; i < window_; ++i) {
        input_[i] = samples_[i] * hann_[i];
        energy += static_cast<double>(input_[i]) * input_[i];
    }
    // Mean square of the windowed samples, with the window's own power divided out (0.375).
    const float level = 10.0f * std::log10(static_cast<float>(energy / (0.375 * window_)) + 1e-12f);
    fftwf_execute(plan_);
    double rise = 0.0, total = 0.0;
    for (int b = 0; b < bins_; ++b) {
        const float m = std::hypot(spectrum_[b][0], spectrum_[b][1]);
        magnitude_[b] = m;
        total += m;
        if (m > previous_[b]) rise += m - previous_[b];
    }
    // previous_ now holds this spectrum for the next call's flux, and magnitude_ gets the old
    // buffer to overwrite.
    std::swap(magnitude_, previous_);
    // Flux is the share of the total magnitude that rose since the last window, from 0 to 1.
    const float flux = total > 0.0 ? static_cast<float>(rise / total) : 0.0f;

    // The last second: its loudest level and its mean flux over sound (not silence).
    float loudest = level, fluxSum = 0.0f;
    int sounding = 0;
    for (int i = 0; i < count_; ++i) {
        loudest = std::max(loudest, level_[i]);
        if (level_[i] > kSilentDb) fluxSum += flux_[i], ++sounding;
    }
    // absolute ramps from 0 at -60 dB to 1 at -50 dB; relative from 0 at 40 dB below the loudest
    // to 1 at 25 dB below. With loudest -20 dB and level -50 dB: absolute 1, relative 0.67.
    const float absolute = std::clamp((level - kSilentDb) / 10.0f, 0.0f, 1.0f);
    const float relative = std::clamp((level - (loudest - kRangeDb)) / 15.0f, 0.0f, 1.0f);
    const float sound = std::min(absolute, relative);
    const float meanFlux = sounding > 0 ? fluxSum / sounding : flux;
    // 0 until the flux reaches 1.5 times the mean over sound, 1 at 3 times.
    const float newSpectrum = meanFlux > 0.0f ? std::clamp((flux / meanFlux - 1.5f) / 1.5f, 0.0f, 1.0f) : 0.0f;
    const float louder = std::clamp((level - std::min(lastLevels_[0], lastLevels_[1])) / 12.0f, 0.0f, 1.0f);
    const float onset = std::max(newSpectrum, louder) * sound;
    const float weight = 0.3f + sound + onset;

    lastLevels_[1] = lastLevels_[0];
    lastLevels_[0] = level;
    // Once the ring is full, the oldest weight leaves the sum before next_ overwrites it.
    if (count_ == kHistory) weightSum_ -= weight_[next_];
    else ++count_;
    level_[next_] = level;
    flux_[next_] = flux;
    weight_[next_] = weight;
    weightSum_ += weight;
    next_ = (next_ + 1) % kHistory;
    return weight;
}

}  // namespace tempo
