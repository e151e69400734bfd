// The three reverbs, heard as a listener would: a tail that dies away in the time asked for,
// measured from an impulse.
#include "effects/dx8_reverb.h"
#include "effects/freeverb.h"
#include "effects/i3dl2_reverb.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace effects_test;

// Feeds a unit impulse on both sides (stereo) through `process` in 512-frame buffers and
// returns the per-frame energy of what the reverb added (the output less the dry impulse).
std::vector<double> tailEnergy(const std::function<void(float*, int, int)>& process, double seconds, float dry,
                               int rate = kRate) {
    // At kRate a length of 1.0 s gives 44100 frames: 86 full 512-frame calls and a last call of 68
    // frames.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> buf = silence(frames);
    buf[0] = buf[1] = 1.0f;
    // The offset is 2 * at because the buffer is interleaved stereo.
    for (int at = 0; at < frames; at += 512) process(buf.data() + 2 * at, std::min(512, frames - at), 2);
    // Only frame 0 holds the impulse. Callers pass the gain their processor gives the dry signal
    // there: 0 for Freeverb with dryMix 0, and 1 for the others.
    buf[0] -= dry;
    buf[1] -= dry;
    std::vector<double> energy(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) energy[n] = sample(buf, n, 0) * sample(buf, n, 0) + sample(buf, n, 1) * sample(buf, n, 1);
    return energy;
}

// With 1.0 s asked, any measurement from 0.8 s to 1.2 s passes.
void expectWithin20Percent(double measured, double asked) {
    EXPECT_GT(measured, asked * 0.8) << "asked " << asked << " s";
    EXPECT_LT(measured, asked * 1.2) << "asked " << asked << " s";
}

TEST(Freeverb, TailDecaysInTheTimeItsRoomSizeGives) {
    for (float room : {0.3f, 0.5f, 0.8f}) {
        effects::FreeverbParams p;
        p.dryMix = 0.0f;
        p.wetMix = 1.0f;
        p.roomSize = room;
        p.damp = 0.0f;
        effects::Freeverb fx(kRate, p);
        const double asked = effects::Freeverb::decayTime(room, kRate);
        const double measured = rt60(tailEnergy([&](float* b, int f, int c) { fx.process(b, f, c); }, 2.5 * asked, 0.0f), kRate);
        SCOPED_TRACE(room);
        expectWithin20Percent(measured, asked);
    }
}

TEST(Freeverb, DampingShortensTheTail) {
    auto measure = [](float damp) {
        effects::FreeverbParams p;
        p.dryMix = 0.0f;
        p.wetMix = 1.0f;
        p.roomSize = 0.7f;
        p.damp = damp;
        effects::Freeverb fx(kRate, p);
        return rt60(tailEnergy([&](float* b, int f, int c) { fx.process(b, f, c); }, 5.0, 0.0f), kRate);
    };
    EXPECT_LT(measure(1.0f), measure(0.0f));
}

// An hfRatio just under 1 makes the highs decay almost as slowly as the rest, so the measured time
// follows reverbTimeMs.
TEST(Dx8Reverb, TailDecaysInTheReverbTimeAsked) {
    for (float ms : {300.0f, 1000.0f, 2500.0f}) {
        effects::Dx8ReverbParams p;
        p.reverbMixDb = 0.0f;
        p.reverbTimeMs = ms;
        p.hfRatio = 0.999f;
        effects::Dx8Reverb fx(kRate, p);
        const double measured =
            rt60(tailEnergy([&](float* b, int f, int c) { fx.process(b, f, c); }, 2.5 * ms / 1000.0, 1.0f), kRate);
        SCOPED_TRACE(ms);
        expectWithin20Percent(measured, ms / 1000.0);
    }
}

// Both tail levels are energy sums taken as 10 * log10. Lowering the mix by 12 dB must lower the
// tail by 12 dB, within 0.1 dB.
TEST(Dx8Reverb, ReverbMixSetsTheTailLevel) {
    auto tailLevel = [](float mixDb) {
        effects::Dx8ReverbParams p;
        p.reverbMixDb = mixDb;
        effects::Dx8Reverb fx(kRate, p);
        double sum = 0.0;
        for (double e : tailEnergy([&](float* b, int f, int c) { fx.process(b, f, c); }, 2.0, 1.0f)) sum += e;
        return 10.0 * std::log10(sum);
    };
    EXPECT_NEAR(tailLevel(0.0f) - tailLevel(-12.0f), 12.0, 0.1);
}

// The reflections are set to -100 dB, so the fit sees only the late tail.
TEST(I3dl2Reverb, TailDecaysInTheDecayTimeAsked) {
    for (float seconds : {0.5f, 1.49f, 4.0f}) {
        effects::I3dl2ReverbParams p;
        p.room = 0;
        p.reflections = -10000;  // the tail alone
        p.decayTime = seconds;
        p.decayHFRatio = 0.83f;
        effects::I3dl2Reverb fx(kRate, p);
        const double measured =
            rt60(tailEnergy([&](float* b, int f, int c) { fx.process(b, f, c); }, 2.5 * seconds, 1.0f), kRate);
        SCOPED_TRACE(seconds);
        expectWithin20Percent(measured, seconds);
    }
}

// The reflections may not start before 0.05 s, which is 2205 frames. The tail waits for its own
// 0.04 s on top of that, so nothing may arrive before 0.09 s, which is 3969 frames. The next 0.1 s
// (4410 frames) must then carry energy.
TEST(I3dl2Reverb, ReflectionsArriveAfterTheirDelayAndTheTailAfterItsOwn) {
    effects::I3dl2ReverbParams p;
    p.room = 0;
    p.reflectionsDelay = 0.05f;
    p.reverbDelay = 0.04f;
    p.reverb = -10000;  // reflections alone first
    effects::I3dl2Reverb early(kRate, p);
    std::vector<double> e = tailEnergy([&](float* b, int f, int c) { early.process(b, f, c); }, 0.3, 1.0f);
    const int reflections = static_cast<int>(0.05 * kRate);
    // Before the reflections arrive the output is exactly the dry impulse, so the energy here must
    // be exactly zero.
    for (int n = 0; n < reflections; ++n) ASSERT_EQ(e[n], 0.0) << n;
    EXPECT_GT(e[reflections], 0.0);

    p.reverb = 0;
    p.reflections = -10000;  // now the tail alone
    effects::I3dl2Reverb late(kRate, p);
    e = tailEnergy([&](float* b, int f, int c) { late.process(b, f, c); }, 0.3, 1.0f);
    const int tail = static_cast<int>(0.09 * kRate);
    for (int n = 0; n < tail; ++n) ASSERT_LT(e[n], 1e-9) << n;  // the reflections at -100 dB
    double after = 0.0;
    for (int n = tail; n < tail + kRate / 10; ++n) after += e[n];
    EXPECT_GT(after, 1e-3);
}

// Freeverb uses its default room size at each rate. Dx8 is asked for 800 ms and measured over 2 s.
TEST(Reverbs, DecayTimesHoldAtOtherSampleRates) {
    for (int rate : {8000, 22050, 96000}) {
        SCOPED_TRACE(rate);
        effects::FreeverbParams f;
        f.dryMix = 0.0f;
        f.wetMix = 1.0f;
        f.damp = 0.0f;
        effects::Freeverb freeverb(rate, f);
        const double asked = effects::Freeverb::decayTime(f.roomSize, rate);
        expectWithin20Percent(
            rt60(tailEnergy([&](float* b, int n, int c) { freeverb.process(b, n, c); }, 2.5 * asked, 0.0f, rate), rate), asked);

        effects::Dx8ReverbParams d;
        d.reverbMixDb = 0.0f;
        d.reverbTimeMs = 800.0f;
        d.hfRatio = 0.999f;
        effects::Dx8Reverb dx8(rate, d);
        expectWithin20Percent(rt60(tailEnergy([&](float* b, int n, int c) { dx8.process(b, n, c); }, 2.0, 1.0f, rate), rate), 0.8);
    }
}

// The density changes after half a second while the tone keeps running through the same instance.
// The largest sample step in the 2000 frames after the change is compared with the largest in the
// 4000 frames before it.
TEST(I3dl2Reverb, DensityChangeGlidesWithoutAJump) {
    effects::I3dl2ReverbParams p;
    p.room = 0;
    p.reflections = -10000;
    effects::I3dl2Reverb fx(kRate, p);
    // A low tone keeps the tail smooth, so a jump in the delay lines would stand out.
    std::vector<float> buf = sine(kRate, 100.0, 0.5f);
    const int change = kRate / 2;
    fx.process(buf.data(), change, 2);
    p.density = 20.0f;
    fx.setParams(p);
    // The second call continues in place from frame `change`, which is float offset 2 * change.
    fx.process(buf.data() + 2 * change, kRate - change, 2);
    auto largestStep = [&](int from, int to) {
        float step = 0.0f;
        for (int n = from; n < to; ++n) step = std::max(step, std::fabs(sample(buf, n + 1, 0) - sample(buf, n, 0)));
        return step;
    };
    // The tail keeps growing, so the steps may rise a little; a jump would be ten times larger.
    EXPECT_LT(largestStep(change - 1, change + 2000), 3.0f * largestStep(change - 4000, change - 1));
}

// A one-channel buffer. Frame 0 stays exactly 1.0, and the RMS from 0.1 s to 0.5 s (4410 to 22050
// frames) must show a tail.
TEST(Reverbs, MonoStreamIsReverberatedOnItsOneChannel) {
    effects::FreeverbParams p;
    p.dryMix = 1.0f;
    p.wetMix = 1.0f;
    effects::Freeverb fx(kRate, p);
    std::vector<float> mono = silence(kRate, 1);
    mono[0] = 1.0f;
    fx.process(mono.data(), kRate, 1);
    EXPECT_FLOAT_EQ(mono[0], 1.0f);  // the dry impulse, the tail comes later
    EXPECT_GT(rms(mono, 0, kRate / 10, kRate / 2, 1), 1e-4);
}

}  // namespace
