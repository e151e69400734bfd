#include "effects/fdn_reverb.h"

#include "effects/delay_lines.h"
#include "effects/flush_denormals.h"
#include "effects/simd.h"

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
constexpr float kInvSqrtLines = 0.35355339f;  // 1 / sqrt(kLines)
constexpr double kSixLn10 = 13.815510557964274;  // 6 ln 10: energy decay constant of RT60

int scaledLength(int tuning, double factor) {
    return std::max(2, static_cast<int>(std::lround(tuning * factor)));
}

}  // namespace

FdnReverb::FdnReverb(int sampleRate) : sampleRate_(std::max(1, sampleRate)), ramp_(rampFrames(sampleRate)) {
    const double rateFactor = sampleRate_ / 44100.0;
    int longest = 0;
    for (int tuning : kLineTuning) longest = std::max(longest, scaledLength(tuning, rateFactor));
    lineSize_ = powerOfTwoAbove(longest);
    lineMask_ = static_cast<unsigned>(lineSize_ - 1);
    lines_.assign(lineStride(lineSize_) * kLines, 0.0f);

    int longestDiffuser = 0;
    for (int d = 0; d < kDiffusers; ++d) {
        diffuserDelay_[d] = scaledLength(kDiffuserTuning[d], rateFactor);
        longestDiffuser = std::max(longestDiffuser, diffuserDelay_[d]);
    }
    diffuserSize_ = powerOfTwoAbove(longestDiffuser);
    diffuserLines_.assign(lineStride(diffuserSize_) * kDiffusers, 0.0f);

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
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        runBlock(input, left, right, n);
        input += n;
        left += n;
        right += n;
        frames -= n;
    }
}

void FdnReverb::runBlock(const float* input, float* left, float* right, int frames) {
    // Input diffusion, one all-pass over the whole block at a time:
    // w[n] = x[n] + g w[n-d], y[n] = w[n-d] - g w[n].
    float* x = diffused_.data();
    std::copy(input, input + frames, x);
    const float g = diffuserGain_;
    const std::size_t diffuserStride = lineStride(diffuserSize_);
    for (int d = 0; d < kDiffusers; ++d) {
        allPassRuns(diffuserLines_.data() + d * diffuserStride, diffuserSize_, position_, diffuserDelay_[d], x, frames,
                    [g](float delayed, float& sample, float& kept) {
                        kept = sample + g * delayed;
                        sample = delayed - g * kept;
                    });
    }

    // The network, in runs no longer than the shortest line, so everything a run reads was
    // written before it.
    unsigned shortest = static_cast<unsigned>(*std::min_element(delay_.begin(), delay_.end()));
    if (fadeLeft_ > 0) shortest = std::min(shortest, static_cast<unsigned>(*std::min_element(oldDelay_.begin(), oldDelay_.end())));
    for (int start = 0; start < frames;) {
        const int n = std::min(frames - start, static_cast<int>(shortest));
        runNetwork(x + start, left + start, right + start, n);
        start += n;
    }
}

void FdnReverb::runNetwork(const float* x, float* left, float* right, int frames) {
    using simd::v4sf;
    const unsigned mask = lineMask_;
    const std::size_t stride = lineStride(lineSize_);
    const unsigned pos = position_;
    // 1. What every line gives out for these frames, frame by frame: taps_[n * kLines + i].
    float* taps = taps_.data();
    readTaps(lines_.data(), stride, mask, pos, delay_.data(), kLines, frames, taps);
    if (fadeLeft_ > 0) {
        // A density change: cross-fade from the old line lengths.
        const int fading = std::min(frames, fadeLeft_);
        float* before = fadeTaps_.data();
        readTaps(lines_.data(), stride, mask, pos, oldDelay_.data(), kLines, fading, before);
        for (int n = 0; n < fading; ++n) {
            const float t = 1.0f - static_cast<float>(fadeLeft_ - n) / static_cast<float>(fadeTotal_);
            for (int i = 0; i < kLines; ++i) {
                float& now = taps[n * kLines + i];
                now = before[n * kLines + i] + (now - before[n * kLines + i]) * t;
            }
        }
        fadeLeft_ -= fading;
    }

    // 2. Loss filters, output and the Hadamard mix, lines 0-3 and 4-7 in two vectors; what
    // goes back into the lines replaces the taps.
    alignas(16) float coefA[kLines], coefB[kLines];
    for (int i = 0; i < kLines; ++i) {
        coefA[i] = filter_[i].a;
        coefB[i] = filter_[i].b;
    }
    const v4sf a0 = simd::load(coefA), a1 = simd::load(coefA + 4);
    const v4sf b0 = simd::load(coefB), b1 = simd::load(coefB + 4);
    const v4sf leftSign0 = simd::load(kLeftSign), leftSign1 = simd::load(kLeftSign + 4);
    const v4sf rightSign0 = simd::load(kRightSign), rightSign1 = simd::load(kRightSign + 4);
    const v4sf pairSign = {1.0f, 1.0f, -1.0f, -1.0f};
    const v4sf alternateSign = {1.0f, -1.0f, 1.0f, -1.0f};
    const v4sf norm = simd::splat(kInvSqrtLines);
    v4sf z0 = simd::load(filterState_.data()), z1 = simd::load(filterState_.data() + 4);
    LinearRamp outputScale = outputScale_;
    for (int n = 0; n < frames; ++n) {
        float* tap = taps + n * kLines;
        z0 = a0 * simd::load(tap) + b0 * z0;
        z1 = a1 * simd::load(tap + 4) + b1 * z1;

        const float scale = outputScale.next() * kInvSqrtLines;
        left[n] = simd::sum(z0 * leftSign0 + z1 * leftSign1) * scale;
        right[n] = simd::sum(z0 * rightSign0 + z1 * rightSign1) * scale;

        // Orthogonal 8-point Hadamard mix: halves, then pairs, then neighbours.
        v4sf h0 = z0 + z1;
        v4sf h1 = z0 - z1;
        h0 = __builtin_shufflevector(h0, h0, 0, 1, 0, 1) + __builtin_shufflevector(h0, h0, 2, 3, 2, 3) * pairSign;
        h1 = __builtin_shufflevector(h1, h1, 0, 1, 0, 1) + __builtin_shufflevector(h1, h1, 2, 3, 2, 3) * pairSign;
        h0 = __builtin_shufflevector(h0, h0, 0, 0, 2, 2) + __builtin_shufflevector(h0, h0, 1, 1, 3, 3) * alternateSign;
        h1 = __builtin_shufflevector(h1, h1, 0, 0, 2, 2) + __builtin_shufflevector(h1, h1, 1, 1, 3, 3) * alternateSign;
        const v4sf in = simd::splat(x[n] * kInvSqrtLines);
        simd::store(tap, h0 * norm + in);
        simd::store(tap + 4, h1 * norm + in);
    }
    outputScale_ = outputScale;
    simd::store(filterState_.data(), z0);
    simd::store(filterState_.data() + 4, z1);

    // 3. Into the lines.
    writeTaps(lines_.data(), stride, mask, pos, kLines, frames, taps);
    position_ = pos + static_cast<unsigned>(frames);
}

}  // namespace effects
