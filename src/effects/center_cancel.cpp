/*
 * Runs center cancel in place on interleaved stereo, picking the time-domain narrowing or the
 * spectral remover. setAmount picks the side and starts a cross-fade whenever the side changes.
 * While a fade runs, process works in chunks of at most kChunk frames, runs both sides and blends
 * them by the position in the fade.
 */
#include "effects/center_cancel.h"

#include <algorithm>
#include <cstring>

namespace effects {

CenterCancel::CenterCancel(int sampleRate, float amount) : ramp_(rampFrames(sampleRate)) {
    setAmount(amount);
    // Jumping the ramp and clearing the fade makes the first buffer start at the requested amount.
    keep_.jumpTo(keep_.target());
    fadeLeft_ = 0;
}

void CenterCancel::setAmount(float amount) {
    amount_ = std::clamp(amount, -1.0f, 1.0f);
    // A non-positive amount keeps the last positive one, so a spectral side that is fading out
    // keeps its strength.
    if (amount_ > 0.0f) spectralAmount_ = amount_;
    keep_.setTarget(1.0f + std::min(amount_, 0.0f), ramp_);
    const bool spectral = amount_ > 0.0f;
    if (spectral != spectral_) {
        if (spectral) remover_.reset();
        spectral_ = spectral;
        fadeLeft_ = ramp_;
    }
}

void CenterCancel::narrow(float* stereo, int frames) {
    // A keep factor resting at 1 leaves the samples untouched, so the loop is skipped.
    if (!keep_.ramping() && keep_.current() == 1.0f) return;
    LinearRamp keep = keep_;
    for (int n = 0; n < frames; ++n) {
        float* frame = stereo + 2 * n;
        const float b = keep.next();
        const float mid = (frame[0] + frame[1]) * 0.5f;
        frame[0] = (frame[0] - mid) * b + mid;
        frame[1] = (frame[1] - mid) * b + mid;
    }
    keep_ = keep;
}

void CenterCancel::process(float* buffer, int frames, int channels) {
    if (channels != 2) return;
    while (frames > 0) {
        // The chunk is bounded by other_'s capacity and by the frames left in the fade.
        const int n = fadeLeft_ > 0 ? std::min({frames, kChunk, fadeLeft_}) : frames;
        if (fadeLeft_ == 0) {
            if (spectral_) remover_.process(buffer, n, spectralAmount_);
            else narrow(buffer, n);
        } else {
            // Both sides run on the same input; the one being left fades out.
            std::memcpy(other_.data(), buffer, sizeof(float) * 2 * static_cast<std::size_t>(n));
            float* spectralOut = spectral_ ? buffer : other_.data();
            float* timeOut = spectral_ ? other_.data() : buffer;
            remover_.process(spectralOut, n, spectralAmount_);
            narrow(timeOut, n);
            for (int i = 0; i < n; ++i) {
                // t rises from 0 (only the side being left) towards 1. With ramp_ 480 and
                // fadeLeft_ 480, frame 0 gets t = 0 and frame 240 gets t = 0.5.
                const float t = 1.0f - static_cast<float>(fadeLeft_ - i) / static_cast<float>(ramp_);
                buffer[2 * i] = other_[2 * i] + (buffer[2 * i] - other_[2 * i]) * t;
                buffer[2 * i + 1] = other_[2 * i + 1] + (buffer[2 * i + 1] - other_[2 * i + 1]) * t;
            }
            fadeLeft_ -= n;
        }
        buffer += 2 * static_cast<std::size_t>(n);
        frames -= n;
    }
}

}  // namespace effects
