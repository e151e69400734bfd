// Stereo width, center cancel and the final volume stage: what reaches the ears, mono streams
// left alone, and the untouched bits at a volume of exactly 100 %.
#include "effects/center_cancel.h"
#include "effects/stereo_width.h"
#include "effects/volume_stage.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace {

using namespace effects_test;

// Uncorrelated noise on the two sides, like a wide mix.
std::vector<float> noise(int frames, int channels = 2, unsigned seed = 7) {
    // Independent samples on each channel, so the side signal is nonzero almost everywhere. The
    // fixed seed makes every run identical.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (float& v : out) v = dist(gen);
    return out;
}

// With width 0 both outputs must equal the mid (L + R) / 2 exactly.
TEST(StereoWidth, ZeroWidthGivesMono) {
    effects::StereoWidth width(kRate, 0.0f);
    const std::vector<float> in = noise(4096);
    std::vector<float> out = in;
    width.process(out.data(), 4096, 2);
    for (int n = 0; n < 4096; ++n) {
        const float mid = (sample(in, n, 0) + sample(in, n, 1)) * 0.5f;
        ASSERT_FLOAT_EQ(sample(out, n, 0), mid);
        ASSERT_FLOAT_EQ(sample(out, n, 1), mid);
    }
}

// Width 2 keeps L + R and doubles L - R: the mid is kept and the side is scaled by two.
TEST(StereoWidth, DoubleWidthDoublesTheSideAndKeepsTheMid) {
    effects::StereoWidth width(kRate, 2.0f);
    const std::vector<float> in = noise(1000);
    std::vector<float> out = in;
    width.process(out.data(), 1000, 2);
    for (int n = 0; n < 1000; ++n) {
        EXPECT_NEAR(sample(out, n, 0) + sample(out, n, 1), sample(in, n, 0) + sample(in, n, 1), 1e-6);
        EXPECT_NEAR(sample(out, n, 0) - sample(out, n, 1), 2.0f * (sample(in, n, 0) - sample(in, n, 1)), 1e-6);
    }
}

// The steady signal (0.5 left, -0.5 right) is pure side. Moving the width from 1 to 0 must move
// the left output from 0.5 to 0. A per-frame step below 0.5 / 400 means the glide takes at least
// 400 frames, and it must have landed exactly on 0 by frame 1999.
TEST(StereoWidth, WidthChangeGlides) {
    effects::StereoWidth width(kRate, 1.0f);
    std::vector<float> buf(2 * 2000);
    for (int n = 0; n < 2000; ++n) {
        buf[2 * n] = 0.5f;  // a steady, fully one-sided signal
        buf[2 * n + 1] = -0.5f;
    }
    width.setWidth(0.0f);
    width.process(buf.data(), 2000, 2);
    for (int n = 1; n < 2000; ++n) ASSERT_LT(std::fabs(sample(buf, n, 0) - sample(buf, n - 1, 0)), 0.5f / 400);
    EXPECT_FLOAT_EQ(sample(buf, 1999, 0), 0.0f);
}

// At -1 both channels carry exactly the mid.
TEST(CenterCancel, MinusHundredGivesTheMidSignal) {
    effects::CenterCancel cancel(kRate, -1.0f);
    const std::vector<float> in = noise(5000);
    std::vector<float> out = in;
    cancel.process(out.data(), 5000, 2);
    for (int n = 0; n < 5000; ++n) {
        const float mid = (sample(in, n, 0) + sample(in, n, 1)) * 0.5f;
        ASSERT_NEAR(sample(out, n, 0), mid, 1e-7);
        ASSERT_NEAR(sample(out, n, 1), mid, 1e-7);
    }
}

// The same tone on both sides is pure centre. The first `latency` frames of output are exact
// zeros. From one second on, which leaves out the latency and settling, the level must be at least
// 20 dB down.
TEST(CenterCancel, PlusHundredRemovesACentredToneAfterItsLatency) {
    effects::CenterCancel cancel(kRate, 1.0f);
    const int frames = 3 * kRate;
    const std::vector<float> in = sine(frames, 440.0, 0.5f);
    std::vector<float> out = in;
    for (int at = 0; at < frames; at += 512) cancel.process(out.data() + 2 * at, std::min(512, frames - at), 2);
    const int latency = effects::SpectralCenterRemover::latency();
    for (int n = 0; n < latency; ++n) ASSERT_EQ(sample(out, n, 0), 0.0f) << n;
    const double reduction = db(rms(out, 0, kRate, frames) / rms(in, 0, kRate, frames));
    EXPECT_LT(reduction, -20.0);
}

TEST(CenterCancel, SideContentPassesAtItsLevelDelayedByTheLatency) {
    // A tone in opposite phase on the two sides has no centre: it must come through whole.
    effects::CenterCancel cancel(kRate, 1.0f);
    const int frames = 2 * kRate;
    const std::vector<float> in = sine(frames, 440.0, 0.5f, 2, -1.0f);
    std::vector<float> out = in;
    cancel.process(out.data(), frames, 2);
    const int latency = effects::SpectralCenterRemover::latency();
    double worst = 0.0;
    // Checking starts at 0.5 s, and each output sample is compared with the input `latency` frames
    // earlier, to within 2e-3.
    for (int n = kRate / 2; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, static_cast<double>(std::fabs(sample(out, n, c) - sample(in, n - latency, c))));
    EXPECT_LT(worst, 2e-3);
}

// An amount of 0 must give back the input bit for bit.
TEST(CenterCancel, ZeroLeavesTheBitsAlone) {
    effects::CenterCancel cancel(kRate, 0.0f);
    const std::vector<float> in = noise(3000);
    std::vector<float> out = in;
    cancel.process(out.data(), 3000, 2);
    EXPECT_EQ(out, in);
}

// The amount switches from 0 to 0.5 after 1000 frames. The 10 ms fade is 441 frames at kRate. The
// first 100 frames after the switch keep a clear level, and from 441 frames after the switch the
// output is below 1e-6.
TEST(CenterCancel, SwitchingToTheSpectralSideFadesOutInsteadOfCutting) {
    effects::CenterCancel cancel(kRate, 0.0f);
    std::vector<float> buf = sine(kRate, 440.0, 0.5f, 2, -1.0f);
    cancel.process(buf.data(), 1000, 2);
    cancel.setAmount(0.5f);
    cancel.process(buf.data() + 2000, kRate - 1000, 2);
    // Over the 10 ms fade the level falls gradually to the spectral side's silence.
    EXPECT_GT(rms(buf, 0, 1000, 1100), 0.2);
    EXPECT_LT(rms(buf, 0, 1000 + 441, 1000 + 541), 1e-6);
    float largestStep = 0.0f;
    // The steps are checked from just before the switch through the whole fade.
    for (int n = 990; n < 1500; ++n) largestStep = std::max(largestStep, std::fabs(sample(buf, n + 1, 0) - sample(buf, n, 0)));
    EXPECT_LT(largestStep, 0.05f);  // the tone moves by up to 0.031 per sample
}

// Each processor, set so that it would change stereo content, must leave a one-channel buffer bit
// for bit.
TEST(StereoEffects, MonoStreamsPassUntouched) {
    const std::vector<float> in = noise(5000, 1);
    struct Case {
        const char* name;
        std::function<void(float*, int, int)> process;
    };
    auto width = std::make_shared<effects::StereoWidth>(kRate, 0.0f);
    auto cancelMinus = std::make_shared<effects::CenterCancel>(kRate, -1.0f);
    auto cancelPlus = std::make_shared<effects::CenterCancel>(kRate, 1.0f);
    for (const Case& c : {Case{"width", [&](float* b, int f, int ch) { width->process(b, f, ch); }},
                          Case{"cancel -100", [&](float* b, int f, int ch) { cancelMinus->process(b, f, ch); }},
                          Case{"cancel +100", [&](float* b, int f, int ch) { cancelPlus->process(b, f, ch); }}}) {
        std::vector<float> out = in;
        c.process(out.data(), 5000, 1);
        EXPECT_EQ(out, in) << c.name;
    }
}

// memcmp compares the bits. Vector equality would treat -0.0f and 0.0f as equal and would hide a
// flushed sign.
TEST(VolumeStage, ExactlyHundredPercentLeavesTheBitsUntouched) {
    effects::VolumeStage stage(kRate, {1.0f, false, false});
    std::vector<float> in = noise(2000);
    in[5] = 1e-40f;  // a denormal, which a multiply could flush
    in[7] = -0.0f;
    std::vector<float> out = in;
    stage.process(out.data(), 2000, 2);
    EXPECT_EQ(0, std::memcmp(out.data(), in.data(), in.size() * sizeof(float)));
}

TEST(VolumeStage, GainIsTheSquareOfTheVolumeAndZeroWhenMuted) {
    struct Case {
        effects::VolumeStageParams params;
        float gain;
    };
    for (const Case& c : {Case{{0.5f, false, false}, 0.25f}, Case{{2.0f, false, false}, 4.0f},
                          Case{{1.0f, true, false}, 0.0f}, Case{{0.5f, false, true}, 1.0f},
                          Case{{0.5f, true, true}, 1.0f}}) {
        effects::VolumeStage stage(kRate, c.params);
        std::vector<float> buf(200, 0.5f);
        stage.process(buf.data(), 100, 2);
        EXPECT_FLOAT_EQ(buf[150], 0.5f * c.gain) << c.params.volume << (c.params.muted ? " muted" : "")
                                                 << (c.params.legacyVolume ? " legacy" : "");
    }
}

// The gain rises from 0.25 to 1, a step of 0.75. A per-frame rise no larger than 0.8 * 0.75 / 441
// means the glide lasts at least 441 frames. By frame 999 the output must be exactly 0.8, and the
// next block must pass bit for bit.
TEST(VolumeStage, VolumeChangeGlidesAndThenSettlesOnTheExactBits) {
    effects::VolumeStage stage(kRate, {0.5f, false, false});
    stage.setParams({1.0f, false, false});
    std::vector<float> buf(2 * 1000, 0.8f);
    stage.process(buf.data(), 1000, 2);
    for (int n = 1; n < 1000; ++n) ASSERT_LE(sample(buf, n, 0) - sample(buf, n - 1, 0), 0.8f * 0.75f / 441 + 1e-6f);
    EXPECT_EQ(sample(buf, 999, 0), 0.8f);
    const std::vector<float> in = noise(500);
    std::vector<float> out = in;
    stage.process(out.data(), 500, 2);
    EXPECT_EQ(out, in);
}

}  // namespace
