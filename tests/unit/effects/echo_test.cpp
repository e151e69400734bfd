// Echo: repeats at the delay, each the feedback times the one before; in stereo mode the
// repeats alternate sides; a delay change glides instead of jumping.
#include "effects/echo.h"
#include "signals.h"

#include <gtest/gtest.h>

namespace {

using namespace effects_test;

TEST(Echo, RepeatsAtTheDelayWithTheFeedbackRatio) {
    struct Case {
        float delaySeconds, feedback, wet;
    };
    for (const Case& c : {Case{0.3f, 0.4f, 0.3f}, Case{0.05f, 0.9f, 1.0f}, Case{1.5f, 0.0f, 0.5f}}) {
        effects::EchoParams p;
        p.dryMix = 1.0f - c.wet;
        p.wetMix = c.wet;
        p.delay = c.delaySeconds;
        p.feedback = c.feedback;
        p.stereo = true;
        effects::Echo fx(kRate, p);
        const int delay = static_cast<int>(std::lround(c.delaySeconds * kRate));
        const int frames = 4 * delay + 10;
        std::vector<float> buf = silence(frames);
        buf[0] = buf[1] = 1.0f;  // a centred click
        for (int at = 0; at < frames; at += 441) fx.process(buf.data() + 2 * at, std::min(441, frames - at), 2);

        SCOPED_TRACE(c.delaySeconds);
        EXPECT_FLOAT_EQ(sample(buf, 0, 0), 1.0f - c.wet);
        float expected = c.wet;
        for (int k = 1; k <= 3; ++k) {
            for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(sample(buf, k * delay, ch), expected, 1e-6) << "repeat " << k;
            expected *= c.feedback;
        }
        // Nothing between the repeats.
        for (int n = 1; n < frames; ++n)
            if (n % delay != 0) {
                ASSERT_EQ(sample(buf, n, 0), 0.0f) << n;
            }
    }
}

TEST(Echo, StereoRepeatsCrossSides) {
    effects::EchoParams p;
    p.dryMix = 0.0f;
    p.wetMix = 1.0f;
    p.delay = 0.1f;
    p.feedback = 0.5f;
    p.stereo = true;
    effects::Echo fx(kRate, p);
    const int delay = kRate / 10;
    std::vector<float> buf = silence(3 * delay + 1);
    buf[0] = 1.0f;  // left only
    fx.process(buf.data(), 3 * delay + 1, 2);
    EXPECT_FLOAT_EQ(sample(buf, delay, 0), 1.0f);
    EXPECT_FLOAT_EQ(sample(buf, delay, 1), 0.0f);
    EXPECT_FLOAT_EQ(sample(buf, 2 * delay, 0), 0.0f);
    EXPECT_FLOAT_EQ(sample(buf, 2 * delay, 1), 0.5f);
    EXPECT_FLOAT_EQ(sample(buf, 3 * delay, 0), 0.25f);
}

TEST(Echo, MonoStreamEchoesOnItsOneChannel) {
    effects::EchoParams p;
    p.wetMix = 1.0f;
    p.delay = 0.01f;
    p.stereo = true;
    effects::Echo fx(kRate, p);
    std::vector<float> buf = silence(1000, 1);
    buf[0] = 1.0f;
    fx.process(buf.data(), 1000, 1);
    EXPECT_FLOAT_EQ(buf[441], 1.0f);
}

TEST(Echo, DelayChangeGlidesWithoutAJump) {
    effects::EchoParams p;
    p.dryMix = 0.0f;
    p.wetMix = 1.0f;
    p.delay = 0.2f;
    p.feedback = 0.0f;
    effects::Echo fx(kRate, p);
    // A slow tone keeps the delay line full of different values at the two delays.
    std::vector<float> buf = sine(kRate, 3.0, 0.5f);
    fx.process(buf.data(), kRate / 2, 2);
    p.delay = 0.45f;
    fx.setParams(p);
    fx.process(buf.data() + kRate, kRate / 2, 2);
    float largestStep = 0.0f;
    for (int n = kRate / 2 - 1; n < kRate / 2 + 1000; ++n)
        largestStep = std::max(largestStep, std::fabs(sample(buf, n + 1, 0) - sample(buf, n, 0)));
    // The tone itself moves at most 2 pi 3 0.5 / 44100 per sample; the jump between the two
    // delayed values (about 0.7) spread over 441 samples adds under 0.002.
    EXPECT_LT(largestStep, 0.003f);
}

}  // namespace
