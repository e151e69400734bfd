/*
 * Builds and runs a stereo Freeverb tank. The constructor scales the tunings to the stream rate,
 * sizes the delay lines and applies the parameters. It then jumps the mix ramps to their targets,
 * so the first block does not glide in from the field defaults. process() cuts the buffer into
 * blocks of at most kBlock frames under a denormal guard. runBlock() sums the input to mono and
 * runs all sixteen combs side by side. It then passes each side through its four all-passes in
 * series and mixes wet and dry back into the buffer. Combs and all-passes share one write
 * position, which moves once per block.
 */
#include "effects/freeverb.h"

#include "effects/delay_lines.h"
#include "effects/flush_denormals.h"
#include "effects/simd.h"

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

// Converts a 44.1 kHz tuning to this rate, rounding to the nearest sample and never going below
// one. For example, 1116 at 48000 Hz is 1116 * 48000 / 44100 = 1214.69, which rounds to 1215.
int scaled(int tuning, int sampleRate) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(tuning) * sampleRate / 44100.0)));
}

// Maps room size linearly onto comb feedback. 0 gives 0.7, 0.5 gives 0.84 and 1 gives 0.98, so the
// loop gain stays below 1 at any setting.
float feedbackFor(float roomSize) { return std::clamp(roomSize, 0.0f, 1.0f) * kRoomScale + kRoomOffset; }

}  // namespace

Freeverb::Freeverb(int sampleRate, const FreeverbParams& params) : ramp_(rampFrames(sampleRate)) {
    for (int c = 0; c < kCombs; ++c) {
        combDelay_[c] = scaled(kCombTuning[c], sampleRate);
        // The right comb adds the spread before scaling, so both sides are rounded independently
        // from their own 44.1 kHz value.
        combDelay_[c + kCombs] = scaled(kCombTuning[c] + kStereoSpread, sampleRate);
    }
    for (int a = 0; a < kAllPasses; ++a) {
        allPassDelay_[a] = scaled(kAllPassTuning[a], sampleRate);
        allPassDelay_[a + kAllPasses] = scaled(kAllPassTuning[a] + kStereoSpread, sampleRate);
    }
    // Every comb line gets the size needed by the longest comb delay, so one mask and one stride
    // serve all sixteen.
    combSize_ = powerOfTwoAbove(*std::max_element(combDelay_.begin(), combDelay_.end()));
    allPassSize_ = powerOfTwoAbove(*std::max_element(allPassDelay_.begin(), allPassDelay_.end()));
    combMask_ = combSize_ - 1;
    combLines_.assign(lineStride(combSize_) * 2 * kCombs, 0.0f);
    allPassLines_.assign(lineStride(allPassSize_) * 2 * kAllPasses, 0.0f);
    setParams(params);
    // setParams only sets ramp targets; jumping to them here makes a new instance start at its
    // final mix.
    dry_.jumpTo(dry_.target());
    wet1_.jumpTo(wet1_.target());
    wet2_.jumpTo(wet2_.target());
}

void Freeverb::setParams(const FreeverbParams& p) {
    feedback_ = feedbackFor(p.roomSize);
    // With damp 0.5, damp1 is 0.2 and damp2 is 0.8. These weigh the comb's low-pass as filter =
    // out * damp2 + filter * damp1, so damp 0 leaves the comb output unfiltered.
    damp1_ = std::clamp(p.damp, 0.0f, 1.0f) * kDampScale;
    damp2_ = 1.0f - damp1_;
    const float width = std::clamp(p.width, 0.0f, 1.0f);
    const float wet = std::clamp(p.wetMix, 0.0f, 3.0f);
    dry_.setTarget(std::clamp(p.dryMix, 0.0f, 1.0f), ramp_);
    // Width 1 gives wet1 = wet and wet2 = 0, so each side hears only its own tank. Width 0 gives
    // both wet / 2, so both sides receive the same sum.
    wet1_.setTarget(wet * (width / 2.0f + 0.5f), ramp_);
    wet2_.setTarget(wet * ((1.0f - width) / 2.0f), ramp_);
}

void Freeverb::clear() {
    std::fill(combLines_.begin(), combLines_.end(), 0.0f);
    std::fill(allPassLines_.begin(), allPassLines_.end(), 0.0f);
    // Only the signal memory is zeroed: the mix ramps and the shared write position are kept.
    combFilter_.fill(0.0f);
}

// Each pass around a comb multiplies the signal by the feedback g, and a 60 dB fall is a factor of
// 1000. That takes -3 / log10(g) passes of the mean comb delay. At 44.1 kHz the mean over all
// sixteen combs is 1389.5 samples (31.5 ms); with room size 0.5, g is 0.84, and the tail lasts
// about 1.25 s.
float Freeverb::decayTime(float roomSize, int sampleRate) {
    double total = 0.0;
    for (int c = 0; c < kCombs; ++c)
        total += scaled(kCombTuning[c], sampleRate) + scaled(kCombTuning[c] + kStereoSpread, sampleRate);
    const double meanDelay = total / (2 * kCombs) / sampleRate;
    return static_cast<float>(-3.0 * meanDelay / std::log10(feedbackFor(roomSize)));
}

void Freeverb::process(float* buffer, int frames, int channels) {
    // Nothing is touched for zero channels or an empty buffer.
    if (channels < 1 || frames <= 0) return;
    FlushDenormals guard;
    while (frames > 0) {
        // Blocks are capped at kBlock because input_, left_, right_ and combTaps_ hold one block.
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
        // The first two channels are summed. A mono frame is doubled so it reaches the tank at the
        // level of a stereo pair with equal sides.
        input_[n] = (stereo ? frame[0] + frame[1] : 2.0f * frame[0]) * kInputGain;
    }

    // Combs, in runs no longer than the shortest comb so that everything a run reads was
    // written before it. All sixteen advance together, four to a vector (left 0-3, left 4-7,
    // right 0-3, right 4-7), so their filter recursions run side by side.
    using simd::v4sf;
    constexpr int kAll = 2 * kCombs;
    const v4sf feedback = simd::splat(feedback_);
    const v4sf damp1 = simd::splat(damp1_);
    const v4sf damp2 = simd::splat(damp2_);
    const unsigned mask = static_cast<unsigned>(combMask_);
    const std::size_t stride = lineStride(combSize_);
    const int shortest = *std::min_element(combDelay_.begin(), combDelay_.end());
    v4sf filter[4];
    // The sixteen filter states are kept in registers for the whole block and stored back once it
    // ends.
    for (int k = 0; k < 4; ++k) filter[k] = simd::load(combFilter_.data() + 4 * k);
    unsigned pos = position_;
    for (int start = 0; start < frames;) {
        const int count = std::min(frames - start, shortest);
        float* taps = combTaps_.data();  // frame by frame, comb by comb
        // The taps scratch array is used twice. It is first filled with each comb's delayed output
        // for this run, and then overwritten in place with the values that writeTaps stores back
        // into the lines.
        readTaps(combLines_.data(), stride, mask, pos, combDelay_.data(), kAll, count, taps);
        for (int n = 0; n < count; ++n) {
            float* tap = taps + n * kAll;
            const v4sf in = simd::splat(input_[start + n]);
            v4sf out[4];
            for (int k = 0; k < 4; ++k) {
                out[k] = simd::load(tap + 4 * k);
                filter[k] = out[k] * damp2 + filter[k] * damp1;
                simd::store(tap + 4 * k, in + filter[k] * feedback);
            }
            // Vectors 0 and 1 hold the left combs and vectors 2 and 3 the right, so each side is
            // the plain sum of its eight comb outputs.
            left_[start + n] = simd::sum(out[0] + out[1]);
            right_[start + n] = simd::sum(out[2] + out[3]);
        }
        writeTaps(combLines_.data(), stride, mask, pos, kAll, count, taps);
        pos += static_cast<unsigned>(count);
        start += count;
    }
    for (int k = 0; k < 4; ++k) simd::store(combFilter_.data() + 4 * k, filter[k]);

    // All-passes in series, each over the whole block: out = delayed - in,
    // line = in + delayed / 2.
    const std::size_t apStride = lineStride(allPassSize_);
    // Indices 0-3 process left_ and 4-7 process right_, each in series. They start from position_,
    // which still holds the block's start because the combs advanced only the local pos.
    for (int a = 0; a < 2 * kAllPasses; ++a) {
        float* signal = a < kAllPasses ? left_.data() : right_.data();
        allPassRuns(allPassLines_.data() + a * apStride, allPassSize_, position_, allPassDelay_[a], signal, frames,
                    [](float delayed, float& sample, float& kept) {
                        kept = sample + delayed * kAllPassFeedback;
                        sample = delayed - sample;
                    });
    }
    // The shared position moves only after the all-passes, so combs and all-passes keep the same
    // write position from block to block.
    position_ = pos;

    // The fast path applies only to exactly two channels with no glide. Wider buffers take the
    // loop below, which mixes the first two channels the same way and never touches the rest.
    if (channels == 2 && !dry_.ramping() && !wet1_.ramping() && !wet2_.ramping()) {
        // Steady stereo mix, the usual case.
        const float dry = dry_.current(), wet1 = wet1_.current(), wet2 = wet2_.current();
        for (int n = 0; n < frames; ++n) {
            float* frame = buffer + 2 * static_cast<std::size_t>(n);
            const float l = frame[0];
            const float r = frame[1];
            frame[0] = left_[n] * wet1 + right_[n] * wet2 + l * dry;
            frame[1] = right_[n] * wet1 + left_[n] * wet2 + r * dry;
        }
        return;
    }
    // The ramps are stepped as local copies, once per frame, and written back after the block, so
    // each frame gets its own gain.
    LinearRamp dryRamp = dry_, wet1Ramp = wet1_, wet2Ramp = wet2_;
    for (int n = 0; n < frames; ++n) {
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        const float dry = dryRamp.next();
        const float wet1 = wet1Ramp.next();
        const float wet2 = wet2Ramp.next();
        if (stereo) {
            const float l = frame[0];
            const float r = frame[1];
            frame[0] = left_[n] * wet1 + right_[n] * wet2 + l * dry;
            frame[1] = right_[n] * wet1 + left_[n] * wet2 + r * dry;
        } else {
            // Mono has one output, so both wet gains apply to the single tank output.
            frame[0] = left_[n] * (wet1 + wet2) + frame[0] * dry;
        }
    }
    dry_ = dryRamp;
    wet1_ = wet1Ramp;
    wet2_ = wet2Ramp;
}

}  // namespace effects
