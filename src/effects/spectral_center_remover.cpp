#include "effects/spectral_center_remover.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace effects {

namespace {

constexpr int kBins = SpectralCenterRemover::kFrame / 2 + 1;
constexpr double kTiny = 1e-10;

// The planner keeps global state; plans are made on the UI thread, and this lock keeps two
// plans from being made at once should another thread ever build a processor.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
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
    {
        std::lock_guard<std::mutex> guard(plannerLock());
        forward_ = fftwf_plan_dft_r2c_1d(kFrame, timeL_, specL_, FFTW_MEASURE);
        inverse_ = fftwf_plan_dft_c2r_1d(kFrame, specL_, timeL_, FFTW_MEASURE);
    }
    reset();
}

SpectralCenterRemover::~SpectralCenterRemover() {
    {
        std::lock_guard<std::mutex> guard(plannerLock());
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(inverse_);
    }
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

    for (int k = 0; k < kBins; ++k) {
        const float lr = specL_[k][0], li = specL_[k][1];
        const float rr = specR_[k][0], ri = specR_[k][1];
        const float mr = 0.5f * (lr + rr), mi = 0.5f * (li + ri);
        const float sr = 0.5f * (lr - rr), si = 0.5f * (li - ri);
        const float midMag = std::sqrt(mr * mr + mi * mi);
        const float sideMag = std::sqrt(sr * sr + si * si);
        if (midMag + sideMag < kTiny) continue;
        const float ratio = static_cast<float>(midMag / (midMag + sideMag + kTiny));
        // cos of the phase difference, without angles: Re(L conj R) / (|L| |R|). A zero bin
        // has phase 0, so the difference is then the other bin's own phase.
        const float leftMag = std::sqrt(lr * lr + li * li);
        const float rightMag = std::sqrt(rr * rr + ri * ri);
        float cosDiff = 1.0f;
        if (leftMag > 0.0f && rightMag > 0.0f) cosDiff = (lr * rr + li * ri) / (leftMag * rightMag);
        else if (leftMag > 0.0f) cosDiff = lr / leftMag;
        else if (rightMag > 0.0f) cosDiff = rr / rightMag;
        const float gain = std::max(0.0f, 1.0f - ((cosDiff * 0.5f + 0.5f) * 0.3f + ratio * 0.7f) * amount);
        specL_[k][0] = gain * mr + sr;
        specL_[k][1] = gain * mi + si;
        specR_[k][0] = gain * mr - sr;
        specR_[k][1] = gain * mi - si;
    }

    fftwf_execute_dft_c2r(inverse_, specL_, timeL_);
    fftwf_execute_dft_c2r(inverse_, specR_, timeR_);
    for (int i = 0; i < kFrame; ++i) {
        const int at = (readPos_ + i) % (2 * kFrame);
        ringL_[at] += timeL_[i] * synthesis_[i];
        ringR_[at] += timeR_[i] * synthesis_[i];
    }
    available_ += kHop;
}

}  // namespace effects
