// 3D audio: where the virtual speakers stand, what each ear hears from a speaker on one side
// (level and delay from the installed data set), the blend, layout switches while playing,
// no allocation while rendering, and the box when the data set is missing.
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "effects/spatial_audio.h"
#include "effects/spatial_renderer.h"
#include "platform/ui_bridge.h"
#include "player/effect_walk.h"
#include "signals.h"
#include "spoken.h"
#include "storage/settings.h"
#include "support/allocation_counter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using effects::SpatialParams;
using effects::SpatialRenderer;
using namespace effects_test;

// Interleaved stereo noise, on the left, the right or both channels.
std::vector<float> noise(int frames, bool left, bool right, unsigned seed = 3) {
    // The fixed seed gives the same noise on every call, so renders made from it can be compared.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(2 * static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
        const float x = d(rng);
        // When both flags are set, both channels carry the same sample, so the signal is fully
        // correlated.
        v[2 * n] = left ? x : 0.0f;
        v[2 * n + 1] = right ? x : 0.0f;
    }
    return v;
}

// Renders in calls of `call` frames (500 by default). The last call takes whatever is left.
void render(SpatialRenderer& r, std::vector<float>& buf, const SpatialParams& p, int call = 500) {
    const int frames = static_cast<int>(buf.size() / 2);
    for (int at = 0; at < frames; at += call) r.render(buf.data() + 2 * at, std::min(call, frames - at), p);
}

// The lag (in samples) by which the right channel follows the left, by cross-correlation.
int rightLag(const std::vector<float>& buf, int from) {
    const int frames = static_cast<int>(buf.size() / 2);
    int best = 0;
    double bestValue = -1.0;
    // A positive lag means the right channel follows the left. The sum stops 80 frames before the
    // end so n + lag stays in range; callers start at 4096, which keeps negative lags in range
    // too. Absolute values let an inverted correlation win as well.
    for (int lag = -80; lag <= 80; ++lag) {
        double sum = 0.0;
        for (int n = from; n < frames - 80; ++n) sum += static_cast<double>(buf[2 * n]) * buf[2 * (n + lag) + 1];
        if (std::fabs(sum) > bestValue) {
            bestValue = std::fabs(sum);
            best = lag;
        }
    }
    return best;
}

TEST(SpatialLayout, SpeakersStandWhereWidthRotationAndLayoutPutThem) {
    const struct {
        int layout;
        float width, rotation;
        bool rear;
        std::vector<float> angles;
        std::vector<float> gains;
    } cases[] = {
        {0, 45, 0, true, {-45, 45}, {1, 1}},
        {0, 90, 0, true, {-90, 90}, {1, 1}},
        {0, 30, 20, true, {-50, 10}, {1, 1}},
        {1, 30, 0, true, {-30, 30, 0, -165, 165, 180}, {0.9f, 0.9f, 0.7f, 1, 1, 1}},
        {1, 30, 0, false, {-30, 30, 0, -99.9f, 99.9f}, {0.9f, 0.9f, 0.7f, 1, 1}},
        {1, 60, 10, true, {-50, 70, 10, -140, 160, 190}, {0.9f, 0.9f, 0.7f, 1, 1, 1}},
    };
    for (const auto& k : cases) {
        SpatialParams p;
        p.layout = k.layout;
        p.width = k.width;
        p.rotation = k.rotation;
        p.rearCenter = k.rear;
        // The array has room for the most speakers. placeSpeakers returns how many it filled.
        std::array<effects::VirtualSpeaker, effects::kMaxSpeakers> speakers;
        ASSERT_EQ(effects::placeSpeakers(p, speakers), static_cast<int>(k.angles.size()));
        for (std::size_t i = 0; i < k.angles.size(); ++i) {
            EXPECT_NEAR(speakers[i].angle, k.angles[i], 1e-3) << k.layout << " " << k.width << " speaker " << i;
            EXPECT_FLOAT_EQ(speakers[i].gain, k.gains[i]);
        }
    }
    // Direction: the angle itself without a listener offset; straight up when the listener
    // stands far below.
    const float none[3] = {0, 0, 0}, below[3] = {0, -50, 0};
    EXPECT_NEAR(effects::speakerDirection(-90.0f, none).azimuth, -90.0f, 1e-3);
    EXPECT_NEAR(effects::speakerDirection(135.0f, none).azimuth, 135.0f, 1e-3);
    // A listener 50 units below the speakers hears them from nearly straight up; 89 degrees is
    // checked within 1.5.
    EXPECT_NEAR(effects::speakerDirection(0.0f, below).elevation, 89.0f, 1.5f);
}

// The level of the left ear over the right in dB, and the number of samples by which the right ear
// follows the left.
struct Ears {
    double leftOverRightDb;
    int rightLater;
};

// Uses a fresh renderer and one second of noise at `rate`. Measuring starts at frame 4096 so the
// start of the render is left out.
Ears listen(int rate, const SpatialParams& p, bool left, bool right) {
    SpatialRenderer r;
    EXPECT_TRUE(r.start(rate)) << r.errorText();
    std::vector<float> buf = noise(rate, left, right);
    render(r, buf, p);
    const int from = 4096, to = rate;
    return {db(rms(buf, 0, from, to) / rms(buf, 1, from, to)), rightLag(buf, from)};
}

// Width 90 places a speaker at each side. At 44100 Hz, 30 samples is about 0.68 ms, and 33 samples
// at 48000 Hz is the same time, so the expected lag follows the rate.
TEST(SpatialRenderer, ASpeakerOnOneSideIsLouderAndEarlierInThatEar) {
    SpatialParams p;
    p.width = 90.0f;
    for (const auto& [rate, delay] : {std::pair{44100, 30}, std::pair{48000, 33}}) {
        const Ears leftSide = listen(rate, p, true, false);
        EXPECT_GE(leftSide.leftOverRightDb, 12.0) << rate;
        EXPECT_NEAR(leftSide.rightLater, delay, 2) << rate;
        const Ears rightSide = listen(rate, p, false, true);
        EXPECT_LE(rightSide.leftOverRightDb, -12.0) << rate;
        EXPECT_NEAR(rightSide.rightLater, -delay, 2) << rate;
    }
    // The left speaker straight ahead: both ears alike.
    p.width = 15.0f;
    p.rotation = -15.0f;
    const Ears front = listen(44100, p, true, false);
    EXPECT_NEAR(front.leftOverRightDb, 0.0, 0.5);
    EXPECT_NEAR(front.rightLater, 0, 1);
}

TEST(SpatialRenderer, OtherRatesWork) {
    SpatialParams p;
    p.width = 90.0f;
    for (int rate : {22050, 96000}) {
        const Ears ears = listen(rate, p, true, false);
        EXPECT_GE(ears.leftOverRightDb, 10.0) << rate;
        // The same interaural delay in samples scales with the rate: 30 * 96000 / 44100 ≈ 65, and
        // at 22050 Hz it is 15.
        EXPECT_NEAR(ears.rightLater, 30.0 * rate / 44100, 3) << rate;
    }
}

// Blend is a linear crossfade. At 0 the input comes back bit for bit, and at 0.5 every sample is
// the mean of the fully rendered and the dry sample.
TEST(SpatialRenderer, BlendMixesRenderedAndDrySound) {
    const std::vector<float> in = noise(20000, true, true, 8);
    auto at = [&](float blend) {
        SpatialRenderer r;
        EXPECT_TRUE(r.start(kRate));
        SpatialParams p;
        p.blend = blend;
        std::vector<float> out = in;
        render(r, out, p);
        return out;
    };
    const std::vector<float> full = at(1.0f), half = at(0.5f), none = at(0.0f);
    EXPECT_EQ(none, in);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(half[i], 0.5f * full[i] + 0.5f * in[i], 1e-6) << i;
}

// Four seconds of a 220 Hz tone with the right side at half level, rendered in 441-frame (10 ms)
// calls. Only the render call sits between the counting calls, so any heap allocation while
// rendering is caught. The layout flips every 10 calls, the rear centre every 20, and the
// listener's x position runs through -1, 0 and 1 every 30.
TEST(SpatialRenderer, SwitchingLayoutsKeepsPlayingWithoutAllocating) {
    SpatialRenderer r;
    ASSERT_TRUE(r.start(kRate));
    std::vector<float> buf = sine(4 * kRate, 220.0, 0.3f, 2, 0.5f);
    SpatialParams p;
    int allocations = 0;
    for (int at = 0, call = 0; at < 4 * kRate; at += 441, ++call) {
        // Every 0.1 s another layout, rear speaker, rotation or listener place.
        if (call % 10 == 0) {
            p.layout = (call / 10) % 2;
            p.rearCenter = (call / 20) % 2 == 0;
            p.rotation = static_cast<float>((call * 7) % 360 - 180);
            p.listener[0] = static_cast<float>((call / 30) % 3 - 1);
        }
        testsupport::startCountingAllocations();
        r.render(buf.data() + 2 * at, 441, p);
        allocations += testsupport::stopCountingAllocations();
    }
    EXPECT_EQ(allocations, 0);
    // Sound all the way through: no block of 128 frames falls silent, none jumps.
    double largestJump = 0.0;
    // Starting at frame 1024 leaves out the start of the render.
    for (int n = 1024; n < 4 * kRate; ++n) largestJump = std::max(largestJump, std::fabs(static_cast<double>(buf[2 * n]) - buf[2 * n - 2]));
    // The combined RMS of both channels in every 128-frame block must stay above 0.01.
    for (int b = 1024; b + 128 <= 4 * kRate; b += 128) ASSERT_GT(rms(buf, 0, b, b + 128) + rms(buf, 1, b, b + 128), 0.01) << b;
    EXPECT_LT(largestJump, 0.1);  // the tone moves by up to 0.3 x 2 pi x 220 / 44100 = 0.009 per sample
}

// Before start, render passes the sound through unchanged.
TEST(SpatialRenderer, BeforeStartAndOnMonoStreamsTheSoundPasses) {
    SpatialRenderer r;
    std::vector<float> in = noise(3000, true, true);
    std::vector<float> out = in;
    render(r, out, SpatialParams{});
    EXPECT_EQ(out, in);
    // The shared renderer is started, so only the one-channel stream can be what keeps the
    // processor from changing these samples.
    ASSERT_TRUE(effects::spatialRenderer().start(kRate));
    audio::DspProc proc = effects::makeSpatialProc();
    std::vector<float> mono(3000, 0.25f);
    proc(mono.data(), 3000, 1);
    EXPECT_EQ(mono, std::vector<float>(3000, 0.25f));
}

// Enabling 3D audio while a stream plays, with no data set anywhere.
TEST(SpatialAudio, WithoutTheDataSetEnablingSaysWhatIsMissingAndSwitchesOff) {
    // Points both XDG data paths at an empty directory so no data set can be found. The old values
    // are saved here and restored at the end.
    storage::resetSettingsForTests();
    effects::effectValues().resetToDefaults();
    testsupport::TempDir empty;
    const char* savedHome = std::getenv("XDG_DATA_HOME");
    const char* savedDirs = std::getenv("XDG_DATA_DIRS");
    const std::string home = savedHome ? savedHome : "", dirs = savedDirs ? savedDirs : "";
    setenv("XDG_DATA_HOME", empty.path().c_str(), 1);
    setenv("XDG_DATA_DIRS", empty.path().c_str(), 1);
    std::vector<std::pair<std::string, std::string>> boxes;
    // Records the text and caption of every message box the effect shows.
    ui::installHooks({nullptr, [&](const std::string& text, ui::Icon, const std::string& caption) {
                          boxes.emplace_back(text, caption);
                      }});
    // The device and the stream run at 22050 Hz, and the expected message names the data set file
    // for that rate.
    ASSERT_TRUE(audio::init(0, 22050));
    const audio::Handle stream = audio::streamCreateUser(22050, 2, audio::kDecode, [](float* out, int frames) {
        std::fill(out, out + 2 * frames, 0.1f);
        return frames;
    });
    // Attaches the effect chain to the stream, so the toggle acts on a stream that is playing.
    effects::applyEffectChain(stream);

    // Clears anything said earlier, so only what the toggle says is compared.
    takeSpoken();
    effects::toggleDspEffect(effects::kDspSpatial);
    const std::vector<std::string> spoken = takeSpoken();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first,
              "The 3D audio data set openal/hrtf/default-22050.mhr was not found. Install the libopenal-data package.");
    EXPECT_EQ(boxes[0].second, "3D Audio Error");
    EXPECT_FALSE(storage::settings().dspEffects.spatialAudio);
    EXPECT_EQ(spoken, std::vector<std::string>{"3D Audio disabled"});
    std::vector<float> block(2 * 441);
    // Pulls 441 frames through the chain. A sample still at 0.1 shows that no 3D processing was
    // added.
    EXPECT_EQ(audio::channelGetData(stream, block.data(), 441), 441);
    EXPECT_FLOAT_EQ(block[100], 0.1f);  // dry

    // Detaches the chain before the UI hooks and the audio system are torn down. The environment
    // is restored last.
    effects::removeEffectChain();
    ui::installHooks({});
    audio::free();
    if (savedHome) setenv("XDG_DATA_HOME", home.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (savedDirs) setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
}

}  // namespace
