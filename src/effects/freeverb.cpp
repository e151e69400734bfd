#include "effects/freeverb.h"

#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

// The design's tunings at 44.1 kHz, in samples; the right side adds kStereoSpread.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassTuning[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;
constexpr float kDampScale = 0.4f;
constexpr float kAllPassFeedback = 0.5f;

int scaled(int tuning, int sampleRate) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(tuning) * sampleRate / 44100.0)));
}

int powerOfTwoAbove(int n) {
    int size = 1;
    while (size <= n) size <<= 1;
    return size;
}

float feedbackFor(float roomSize) { return std::clamp(roomSize, 0.0f, 1.0f) * kRoomScale + kRoomOffset; }

}  // namespace

Freeverb::Freeverb(int sampleRate, const FreeverbParams& params) : ramp_(rampFrames(sampleRate)) {
    for (int c = 0; c < kCombs; ++c) {
        combDelay_[c] = scaled(kCombTuning[c], sampleRate);
        combDelay_[c + kCombs] = scaled(kCombTuning[c] + kStereoSpread, sampleRate);
    }
    for (int a = 0; a < kAllPasses; ++a) {
        allPassDelay_[a] = scaled(kAllPassTuning[a], sampleRate);
        allPassDelay_[a + kAllPasses] = scaled(kAllPassTuning[a] + kStereoSpread, sampleRate);
    }
    combSize_ = powerOfTwoAbove(*std::max_element(combDelay_.begin(), combDelay_.end()));
    allPassSize_ = powerOfTwoAbove(*std::max_element(allPassDelay_.begin(), allPassDelay_.end()));
    combMask_ = combSize_ - 1;
    allPassMask_ = allPassSize_ - 1;
    combLines_.assign(static_cast<std::size_t>(combSize_) * 2 * kCombs, 0.0f);
    allPassLines_.assign(static_cast<std::size_t>(allPassSize_) * 2 * kAllPasses, 0.0f);
    setParams(params);
    dry_.jumpTo(dry_.target());
    wet1_.jumpTo(wet1_.target());
    wet2_.jumpTo(wet2_.target());
}

void Freeverb::setParams(const FreeverbParams& p) {
    feedback_ = feedbackFor(p.roomSize);
    damp1_ = std::clamp(p.damp, 0.0f, 1.0f) * kDampScale;
    damp2_ = 1.0f - damp1_;
    const float width = std::clamp(p.width, 0.0f, 1.0f);
    const float wet = std::clamp(p.wetMix, 0.0f, 3.0f);
    dry_.setTarget(std::clamp(p.dryMix, 0.0f, 1.0f), ramp_);
    wet1_.setTarget(wet * (width / 2.0f + 0.5f), ramp_);
    wet2_.setTarget(wet * ((1.0f - width) / 2.0f), ramp_);
}

void Freeverb::clear() {
    std::fill(combLines_.begin(), combLines_.end(), 0.0f);
    std::fill(allPassLines_.begin(), allPassLines_.end(), 0.0f);
    combFilter_.fill(0.0f);
}

float Freeverb::decayTime(float roomSize, int sampleRate) {
    double total = 0.0;
    for (int c = 0; c < kCombs; ++c)
        total += scaled(kCombTuning[c], sampleRate) + scaled(kCombTuning[c] + kStereoSpread, sampleRate);
    const double meanDelay = total / (2 * kCombs) / sampleRate;
    return static_cast<float>(-3.0 * meanDelay / std::log10(feedbackFor(roomSize)));
}

void Freeverb::process(float* buffer, int frames, int channels) {
    if (channels < 1 || frames <= 0) return;
    FlushDenormals guard;
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        runBlock(buffer, n, channels);
        buffer += static_cast<std::size_t>(n) * channels;
        frames -= n;
    }
}

void Freeverb::runBlock(float* buffer, int frames, int channels) {
    const bool stereo = channels >= 2;
    for (int n = 0; n < frames; ++n) {
        const float* frame = buffer + static_cast<std::size_t>(n) * channels;
        input_[n] = (stereo ? frame[0] + frame[1] : 2.0f * frame[0]) * kInputGain;
    }

    // Combs: all sixteen advance together sample by sample, so their filter recursions run
    // side by side instead of one after another.
    const float feedback = feedback_;
    const float damp1 = damp1_;
    const float damp2 = damp2_;
    float* lines = combLines_.data();
    const std::size_t size = static_cast<std::size_t>(combSize_);
    const unsigned mask = static_cast<unsigned>(combMask_);
    unsigned pos = position_;
    for (int n = 0; n < frames; ++n, ++pos) {
        const float in = input_[n];
        const unsigned write = pos & mask;
        float sum[2] = {0.0f, 0.0f};
        for (int side = 0; side < 2; ++side) {
            for (int c = side * kCombs; c < (side + 1) * kCombs; ++c) {
                float* line = lines + c * size;
                const float out = line[(pos - static_cast<unsigned>(combDelay_[c])) & mask];
                combFilter_[c] = out * damp2 + combFilter_[c] * damp1;
                line[write] = in + combFilter_[c] * feedback;
                sum[side] += out;
            }
        }
        left_[n] = sum[0];
        right_[n] = sum[1];
    }

    // All-passes in series, each over the whole block.
    float* apLines = allPassLines_.data();
    const std::size_t apSize = static_cast<std::size_t>(allPassSize_);
    const unsigned apMask = static_cast<unsigned>(allPassMask_);
    for (int a = 0; a < 2 * kAllPasses; ++a) {
        float* signal = a < kAllPasses ? left_.data() : right_.data();
        float* line = apLines + a * apSize;
        const unsigned delay = static_cast<unsigned>(allPassDelay_[a]);
        unsigned p = position_;
        for (int n = 0; n < frames; ++n, ++p) {
            const float delayed = line[(p - delay) & apMask];
            const float in = signal[n];
            line[p & apMask] = in + delayed * kAllPassFeedback;
            signal[n] = delayed - in;
        }
    }
    position_ = pos;

    for (int n = 0; n < frames; ++n) {
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        const float dry = dry_.next();
        const float wet1 = wet1_.next();
        const float wet2 = wet2_.next();
        if (stereo) {
            const float l = frame[0];
            const float r = frame[1];
            frame[0] = left_[n] * wet1 + right_[n] * wet2 + l * dry;
            frame[1] = right_[n] * wet1 + left_[n] * wet2 + r * dry;
        } else {
            frame[0] = left_[n] * (wet1 + wet2) + frame[0] * dry;
        }
    }
}

}  // namespace effects
