#include "effects/fdn_reverb.h"

#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

// Line lengths at 44.1 kHz and full density: primes spread over 26-54 ms so that the echoes
// of different lines rarely coincide.
constexpr int kLineTuning[FdnReverb::kLines] = {1153, 1327, 1487, 1667, 1801, 1993, 2179, 2399};
constexpr int kDiffuserTuning[4] = {89, 127, 179, 241};
constexpr float kMaxDiffuserGain = 0.7f;
constexpr float kMinDensityScale = 0.4f;
constexpr float kMinHfGainRatio = 0.1f;
// Output taps: two orthogonal sign patterns, so the two sides are uncorrelated.
constexpr float kLeftSign[FdnReverb::kLines] = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr float kRightSign[FdnReverb::kLines] = {1, 1, -1, -1, 1, 1, -1, -1};
const float kInvSqrtLines = 1.0f / std::sqrt(static_cast<float>(FdnReverb::kLines));
constexpr double kSixLn10 = 13.815510557964274;  // 6 ln 10: energy decay constant of RT60

int scaledLength(int tuning, double factor) {
    return std::max(2, static_cast<int>(std::lround(tuning * factor)));
}

int powerOfTwoAbove(int n) {
    int size = 1;
    while (size <= n) size <<= 1;
    return size;
}

// In-place 8-point Walsh-Hadamard transform, scaled to be orthogonal.
inline void hadamard8(float* v) {
    for (int len = 1; len < 8; len <<= 1) {
        for (int i = 0; i < 8; i += 2 * len) {
            for (int j = i; j < i + len; ++j) {
                const float a = v[j];
                const float b = v[j + len];
                v[j] = a + b;
                v[j + len] = a - b;
            }
        }
    }
    for (int i = 0; i < 8; ++i) v[i] *= kInvSqrtLines;
}

}  // namespace

FdnReverb::FdnReverb(int sampleRate) : sampleRate_(std::max(1, sampleRate)), ramp_(rampFrames(sampleRate)) {
    const double rateFactor = sampleRate_ / 44100.0;
    int longest = 0;
    for (int tuning : kLineTuning) longest = std::max(longest, scaledLength(tuning, rateFactor));
    lineSize_ = powerOfTwoAbove(longest);
    lineMask_ = static_cast<unsigned>(lineSize_ - 1);
    lines_.assign(static_cast<std::size_t>(lineSize_) * kLines, 0.0f);

    int longestDiffuser = 0;
    for (int d = 0; d < kDiffusers; ++d) {
        diffuserDelay_[d] = scaledLength(kDiffuserTuning[d], rateFactor);
        longestDiffuser = std::max(longestDiffuser, diffuserDelay_[d]);
    }
    diffuserSize_ = powerOfTwoAbove(longestDiffuser);
    diffuserMask_ = static_cast<unsigned>(diffuserSize_ - 1);
    diffuserLines_.assign(static_cast<std::size_t>(diffuserSize_) * kDiffusers, 0.0f);

    configure(FdnSettings{});
    outputScale_.jumpTo(outputScale_.target());
}

void FdnReverb::updateLengths(float density) {
    const double factor = sampleRate_ / 44100.0 * (kMinDensityScale + (1.0f - kMinDensityScale) * density);
    std::array<int, kLines> lengths{};
    for (int i = 0; i < kLines; ++i) lengths[i] = std::min(scaledLength(kLineTuning[i], factor), lineSize_ - 1);
    if (!configured_) {
        delay_ = lengths;
        oldDelay_ = lengths;
        return;
    }
    if (lengths == delay_) return;
    // A change during a cross-fade starts a new one from whichever length is heard more now.
    if (fadeLeft_ > 0 && fadeLeft_ > fadeTotal_ / 2) delay_ = oldDelay_;
    oldDelay_ = delay_;
    delay_ = lengths;
    fadeTotal_ = fadeLeft_ = ramp_;
}

void FdnReverb::configure(const FdnSettings& s) {
    FdnSettings clean = s;
    clean.decaySeconds = std::max(clean.decaySeconds, 1e-4f);
    clean.hfRatio = std::max(clean.hfRatio, 1e-3f);
    clean.hfReferenceHz = std::clamp(clean.hfReferenceHz, 1.0f, 0.49f * static_cast<float>(sampleRate_));
    clean.density = std::clamp(clean.density, 0.0f, 1.0f);
    clean.diffusion = std::clamp(clean.diffusion, 0.0f, 1.0f);
    if (configured_ && clean.decaySeconds == settings_.decaySeconds && clean.hfRatio == settings_.hfRatio &&
        clean.hfReferenceHz == settings_.hfReferenceHz && clean.density == settings_.density &&
        clean.diffusion == settings_.diffusion)
        return;
    updateLengths(clean.density);

    const double rate = sampleRate_;
    const float omega = static_cast<float>(2.0 * M_PI * clean.hfReferenceHz / rate);
    double totalDelay = 0.0;
    for (int i = 0; i < kLines; ++i) {
        const double seconds = delay_[i] / rate;
        const float dcGain = static_cast<float>(std::pow(10.0, -3.0 * seconds / clean.decaySeconds));
        // Below a tenth of the low-frequency gain per pass the one-pole filter would need a
        // pole so close to 1 that the whole tail vanishes; very small ratios stop there.
        const float hfGain = std::max(
            static_cast<float>(std::pow(10.0, -3.0 * seconds / (clean.decaySeconds * clean.hfRatio))),
            kMinHfGainRatio * dcGain);
        filter_[i] = designDecayFilter(dcGain, hfGain, omega);
        totalDelay += delay_[i];
    }
    // With the energy spread over all lines, each output sample carries about 1/totalDelay
    // of it; this scale makes the whole tail's energy about 1 for a unit impulse.
    outputScale_.setTarget(static_cast<float>(std::sqrt(kSixLn10 * totalDelay / (rate * clean.decaySeconds))), ramp_);
    diffuserGain_ = kMaxDiffuserGain * clean.diffusion;
    settings_ = clean;
    configured_ = true;
}

void FdnReverb::snapToSettings() {
    outputScale_.jumpTo(outputScale_.target());
    oldDelay_ = delay_;
    fadeLeft_ = 0;
}

void FdnReverb::clear() {
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    std::fill(diffuserLines_.begin(), diffuserLines_.end(), 0.0f);
    filterState_.fill(0.0f);
}

void FdnReverb::process(const float* input, float* left, float* right, int frames) {
    FlushDenormals guard;
    const std::size_t lineSize = static_cast<std::size_t>(lineSize_);
    const std::size_t diffuserSize = static_cast<std::size_t>(diffuserSize_);
    const float g = diffuserGain_;
    unsigned pos = position_;
    for (int n = 0; n < frames; ++n, ++pos) {
        // Input diffusion: all-passes w[n] = x[n] + g w[n-d], y[n] = w[n-d] - g w[n].
        float x = input[n];
        for (int d = 0; d < kDiffusers; ++d) {
            float* line = diffuserLines_.data() + d * diffuserSize;
            const float delayed = line[(pos - static_cast<unsigned>(diffuserDelay_[d])) & diffuserMask_];
            const float w = x + g * delayed;
            line[pos & diffuserMask_] = w;
            x = delayed - g * w;
        }

        float v[kLines];
        if (fadeLeft_ > 0) {
            const float t = 1.0f - static_cast<float>(fadeLeft_) / static_cast<float>(fadeTotal_);
            for (int i = 0; i < kLines; ++i) {
                const float* line = lines_.data() + i * lineSize;
                const float now = line[(pos - static_cast<unsigned>(delay_[i])) & lineMask_];
                const float before = line[(pos - static_cast<unsigned>(oldDelay_[i])) & lineMask_];
                v[i] = before + (now - before) * t;
            }
            --fadeLeft_;
        } else {
            for (int i = 0; i < kLines; ++i)
                v[i] = lines_[i * lineSize + ((pos - static_cast<unsigned>(delay_[i])) & lineMask_)];
        }
        float l = 0.0f;
        float r = 0.0f;
        for (int i = 0; i < kLines; ++i) {
            filterState_[i] = filter_[i].a * v[i] + filter_[i].b * filterState_[i];
            v[i] = filterState_[i];
            l += kLeftSign[i] * v[i];
            r += kRightSign[i] * v[i];
        }
        const float scale = outputScale_.next() * kInvSqrtLines;
        left[n] = l * scale;
        right[n] = r * scale;

        hadamard8(v);
        const float in = x * kInvSqrtLines;
        const unsigned write = pos & lineMask_;
        for (int i = 0; i < kLines; ++i) lines_[i * lineSize + write] = v[i] + in;
    }
    position_ = pos;
}

}  // namespace effects
