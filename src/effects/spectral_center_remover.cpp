#include "effects/spectral_center_remover.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace effects {

namespace {

constexpr int kBins = SpectralCenterRemover::kFrame / 2 + 1;
constexpr float kTiny = 1e-10f;

// One forward and one inverse plan for the frame size, made by the first processor (on the
// UI thread) and shared by all: executing a plan on other arrays is thread-safe in FFTW, making
// one is not, hence the lock. FFTW_ESTIMATE plans in milliseconds; measuring would hold the UI
// thread for about a second for a few percent of speed.
struct Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

const Plans& plans(float* time, fftwf_complex* spectrum) {
    static std::mutex lock;
    static Plans shared;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared.forward) {
        shared.forward = fftwf_plan_dft_r2c_1d(SpectralCenterRemover::kFrame, time, spectrum, FFTW_ESTIMATE);
        shared.inverse = fftwf_plan_dft_c2r_1d(SpectralCenterRemover::kFrame, spectrum, time, FFTW_ESTIMATE);
    }
    return shared;
}

}  // namespace

SpectralCenterRemover::SpectralCenterRemover()
    : window_(kFrame), synthesis_(kFrame), inputL_(kFrame), inputR_(kFrame), ringL_(2 * kFrame), ringR_(2 * kFrame) {
    const double n = kFrame;
    // Symmetric Hann; analysis and synthesis both use it. The sum of its squares over the four
    // overlapping frames is 1.5 (= N/H x 3/8) at every sample, so dividing by that gives back
    // the input's level where nothing is removed.
    constexpr double kOverlapGain = static_cast<double>(kFrame) / kHop * 0.375;
    for (int i = 0; i < kFrame; ++i) {
        window_[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / (n - 1.0))));
        synthesis_[i] = static_cast<float>(window_[i] / (kOverlapGain * n));
    }
    timeL_ = fftwf_alloc_real(kFrame);
    timeR_ = fftwf_alloc_real(kFrame);
    specL_ = fftwf_alloc_complex(kBins);
    specR_ = fftwf_alloc_complex(kBins);
    const Plans& shared = plans(timeL_, specL_);
    forward_ = shared.forward;
    inverse_ = shared.inverse;
    reset();
}

SpectralCenterRemover::~SpectralCenterRemover() {
    fftwf_free(timeL_);
    fftwf_free(timeR_);
    fftwf_free(specL_);
    fftwf_free(specR_);
}

void SpectralCenterRemover::reset() {
    std::fill(inputL_.begin(), inputL_.end(), 0.0f);
    std::fill(inputR_.begin(), inputR_.end(), 0.0f);
    std::fill(ringL_.begin(), ringL_.end(), 0.0f);
    std::fill(ringR_.begin(), ringR_.end(), 0.0f);
    inputCount_ = 0;
    readPos_ = 0;
    available_ = 0;
}

void SpectralCenterRemover::process(float* stereo, int frames, float amount) {
    while (frames > 0) {
        // Up to the next frame boundary: the output comes from frames already processed, so
        // each sample is sent out before its own input is taken in.
        const int chunk = std::min(frames, kFrame - inputCount_);
        for (int i = 0; i < chunk; ++i) {
            inputL_[inputCount_ + i] = stereo[2 * i];
            inputR_[inputCount_ + i] = stereo[2 * i + 1];
        }
        const int fromRing = std::min(chunk, available_);
        for (int i = 0; i < fromRing; ++i) {
            stereo[2 * i] = ringL_[readPos_];
            stereo[2 * i + 1] = ringR_[readPos_];
            ringL_[readPos_] = 0.0f;
            ringR_[readPos_] = 0.0f;
            readPos_ = (readPos_ + 1) % (2 * kFrame);
        }
        available_ -= fromRing;
        for (int i = fromRing; i < chunk; ++i) stereo[2 * i] = stereo[2 * i + 1] = 0.0f;

        inputCount_ += chunk;
        if (inputCount_ == kFrame) {
            processFrame(amount);
            std::memmove(inputL_.data(), inputL_.data() + kHop, sizeof(float) * (kFrame - kHop));
            std::memmove(inputR_.data(), inputR_.data() + kHop, sizeof(float) * (kFrame - kHop));
            inputCount_ = kFrame - kHop;
        }
        stereo += 2 * chunk;
        frames -= chunk;
    }
}

void SpectralCenterRemover::processFrame(float amount) {
    for (int i = 0; i < kFrame; ++i) {
        timeL_[i] = window_[i] * inputL_[i];
        timeR_[i] = window_[i] * inputR_[i];
    }
    fftwf_execute_dft_r2c(forward_, timeL_, specL_);
    fftwf_execute_dft_r2c(forward_, timeR_, specR_);

    // Branch-free so the loop vectorises; the rare exact-zero cases are chosen with selects.
    for (int k = 0; k < kBins; ++k) {
        const float lr = specL_[k][0], li = specL_[k][1];
        const float rr = specR_[k][0], ri = specR_[k][1];
        const float mr = 0.5f * (lr + rr), mi = 0.5f * (li + ri);
        const float sr = 0.5f * (lr - rr), si = 0.5f * (li - ri);
        const float midMag = std::sqrt(mr * mr + mi * mi);
        const float sideMag = std::sqrt(sr * sr + si * si);
        const float ratio = midMag / (midMag + sideMag + kTiny);
        // cos of the phase difference, without angles: Re(L conj R) / (|L| |R|). A zero bin
        // has phase 0, so the difference is then the other bin's own phase.
        const float leftPower = lr * lr + li * li;
        const float rightPower = rr * rr + ri * ri;
        const float both = std::sqrt(leftPower * rightPower);
        const float leftMag = std::sqrt(leftPower);
        const float rightMag = std::sqrt(rightPower);
        const float cosBoth = (lr * rr + li * ri) / (both > 0.0f ? both : 1.0f);
        const float cosLeft = lr / (leftMag > 0.0f ? leftMag : 1.0f);
        const float cosRight = rr / (rightMag > 0.0f ? rightMag : 1.0f);
        const float cosDiff = both > 0.0f ? cosBoth : leftMag > 0.0f ? cosLeft : rightMag > 0.0f ? cosRight : 1.0f;
        float gain = std::max(0.0f, 1.0f - ((cosDiff * 0.5f + 0.5f) * 0.3f + ratio * 0.7f) * amount);
        // Bins with (almost) nothing in them are left as they are.
        if (midMag + sideMag < kTiny) gain = 1.0f;
        specL_[k][0] = gain * mr + sr;
        specL_[k][1] = gain * mi + si;
        specR_[k][0] = gain * mr - sr;
        specR_[k][1] = gain * mi - si;
    }

    fftwf_execute_dft_c2r(inverse_, specL_, timeL_);
    fftwf_execute_dft_c2r(inverse_, specR_, timeR_);
    // Added into the rings in at most two straight runs (before and after the wrap).
    const int firstRun = std::min(kFrame, 2 * kFrame - readPos_);
    for (int i = 0; i < firstRun; ++i) {
        ringL_[readPos_ + i] += timeL_[i] * synthesis_[i];
        ringR_[readPos_ + i] += timeR_[i] * synthesis_[i];
    }
    for (int i = firstRun; i < kFrame; ++i) {
        ringL_[i - firstRun] += timeL_[i] * synthesis_[i];
        ringR_[i - firstRun] += timeR_[i] * synthesis_[i];
    }
    available_ += kHop;
}

}  // namespace effects
