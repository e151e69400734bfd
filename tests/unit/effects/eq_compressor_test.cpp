// The three-band EQ and the compressor against steady tones: the gain a listener hears at the band's
// centre, and the level reduction above the threshold.
#include "effects/compressor.h"
#include "effects/three_band_eq.h"
#include "signals.h"

#include <gtest/gtest.h>

namespace {

using namespace effects_test;

// Gain in dB of `process` on a steady stereo sine, measured after a settling second.
template <typename Process>
double toneGainDb(Process process, double hz, float amplitude) {
    const int frames = 2 * kRate;
    const std::vector<float> in = sine(frames, hz, amplitude);
    std::vector<float> out = in;
    for (int at = 0; at < frames; at += 1024) process(out.data() + 2 * at, std::min(1024, frames - at), 2);
    // Whole periods at the end, so the RMS of a pure tone is exact.
    const int period = static_cast<int>(std::lround(kRate / hz));
    const int span = std::max(period, (kRate / 2 / period) * period);
    const double gainLeft = db(rms(out, 0, frames - span, frames) / rms(in, 0, frames - span, frames));
    const double gainRight = db(rms(out, 1, frames - span, frames) / rms(in, 1, frames - span, frames));
    EXPECT_NEAR(gainLeft, gainRight, 1e-3);
    return gainLeft;
}

// Bass, mid and treble at their usual centres, all flat.
effects::ThreeBandEqParams flat() {
    effects::ThreeBandEqParams p;
    const float centers[3] = {50.0f, 1000.0f, 12000.0f};
    for (int b = 0; b < 3; ++b) {
        p.bands[b].centerHz = centers[b];
        p.bands[b].bandwidthOctaves = 2.5f;
    }
    return p;
}

TEST(ThreeBandEq, GainAtEachBandsCentreIsTheGainAsked) {
    for (int band = 0; band < 3; ++band) {
        for (float gain : {-15.0f, -6.0f, 3.0f, 15.0f}) {
            effects::ThreeBandEqParams p = flat();
            p.bands[band].gainDb = gain;
            effects::ThreeBandEq eq(kRate, p);
            const float center = p.bands[band].centerHz;
            SCOPED_TRACE(testing::Message() << center << " Hz " << gain << " dB");
            // The neighbouring bands are flat, so the band alone sets the gain.
            EXPECT_NEAR(toneGainDb([&](float* b, int f, int c) { eq.process(b, f, c); }, center, 0.25f), gain, 0.5);
        }
    }
}

TEST(ThreeBandEq, FarFromTheBandsTheSoundIsUnchanged) {
    effects::ThreeBandEqParams p = flat();
    p.bands[0].gainDb = 12.0f;
    effects::ThreeBandEq eq(kRate, p);
    EXPECT_NEAR(toneGainDb([&](float* b, int f, int c) { eq.process(b, f, c); }, 5000.0, 0.25f), 0.0, 0.2);
}

TEST(ThreeBandEq, PreampGainIsApplied) {
    effects::ThreeBandEqParams p = flat();
    p.preampGain = std::pow(10.0f, -6.0f / 20.0f);
    effects::ThreeBandEq eq(kRate, p);
    EXPECT_NEAR(toneGainDb([&](float* b, int f, int c) { eq.process(b, f, c); }, 440.0, 0.5f), -6.0, 0.02);
}

TEST(ThreeBandEq, MonoAndStereoAgree) {
    effects::ThreeBandEqParams p = flat();
    p.bands[1].gainDb = 9.0f;
    effects::ThreeBandEq stereo(kRate, p);
    effects::ThreeBandEq mono(kRate, p);
    std::vector<float> both = sine(4000, 700.0, 0.3f);
    std::vector<float> one = sine(4000, 700.0, 0.3f, 1);
    stereo.process(both.data(), 4000, 2);
    mono.process(one.data(), 4000, 1);
    for (int n = 0; n < 4000; ++n) ASSERT_NEAR(sample(both, n, 0), one[n], 1e-6) << n;
}

TEST(ThreeBandEq, AGainStepGlidesInsteadOfJumping) {
    effects::ThreeBandEqParams p = flat();
    effects::ThreeBandEq eq(kRate, p);
    std::vector<float> buf = sine(kRate, 1000.0, 0.25f);
    eq.process(buf.data(), kRate / 2, 2);
    p.bands[1].gainDb = 15.0f;
    eq.setParams(p);
    eq.process(buf.data() + kRate, kRate / 2, 2);
    // The level rises over the 10 ms glide: the first period after the change is still well
    // below the final level, which is reached in the end.
    const int change = kRate / 2;
    EXPECT_LT(rms(buf, 0, change, change + 44), 0.25 * M_SQRT1_2 * 2.5);
    EXPECT_NEAR(db(rms(buf, 0, kRate - 4410, kRate) / (0.25 * M_SQRT1_2)), 15.0, 0.5);
}

TEST(Compressor, GainReductionAboveTheThresholdFollowsTheRatio) {
    struct Case {
        float threshold, ratio, toneDb;
    };
    for (const Case& c : {Case{-20, 4, -6}, Case{-30, 2, -10}, Case{-40, 10, -3}, Case{-12, 20, 0}}) {
        effects::CompressorParams p;
        p.thresholdDb = c.threshold;
        p.ratio = c.ratio;
        p.attackMs = 20.0f;
        p.releaseMs = 200.0f;
        effects::Compressor comp(kRate, p);
        const float amplitude = std::pow(10.0f, c.toneDb / 20.0f);
        const double expected = (c.toneDb - c.threshold) * (1.0 / c.ratio - 1.0);
        SCOPED_TRACE(testing::Message() << c.threshold << " dB " << c.ratio << ":1 tone " << c.toneDb);
        EXPECT_NEAR(toneGainDb([&](float* b, int f, int ch) { comp.process(b, f, ch); }, 1000.0, amplitude), expected, 1.0);
    }
}

TEST(Compressor, QuietToneBelowTheKneePassesAtTheOutputGain) {
    effects::CompressorParams p;
    p.thresholdDb = -20.0f;
    p.ratio = 8.0f;
    p.gainDb = 4.0f;
    effects::Compressor comp(kRate, p);
    EXPECT_NEAR(toneGainDb([&](float* b, int f, int c) { comp.process(b, f, c); }, 1000.0, 0.01f), 4.0, 0.01);
}

TEST(Compressor, TheCurveEasesIntoTheRatioThroughTheKnee) {
    using effects::Compressor;
    EXPECT_FLOAT_EQ(Compressor::gainChangeDb(-30.0f, -20.0f, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ(Compressor::gainChangeDb(-23.0f, -20.0f, 4.0f), 0.0f);   // the knee's start
    EXPECT_NEAR(Compressor::gainChangeDb(-20.0f, -20.0f, 4.0f), -0.5625f, 1e-6);  // (1/4-1) 3^2 / 12
    EXPECT_FLOAT_EQ(Compressor::gainChangeDb(-17.0f, -20.0f, 4.0f), -2.25f);  // the knee's end
    EXPECT_FLOAT_EQ(Compressor::gainChangeDb(0.0f, -20.0f, 4.0f), -15.0f);
    EXPECT_FLOAT_EQ(Compressor::gainChangeDb(0.0f, -20.0f, 1.0f), 0.0f);
}

}  // namespace
