// The chain's processing procedures as the audio layer runs them: each reads the parameter
// store at every buffer, so a value set between two buffers is heard from the next one; none
// of them allocates memory while processing; and switching one on or off fades.
#include "support/allocation_counter.h"
#include "effects/convolution.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "player/effect_walk.h"
#include "signals.h"
#include "storage/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>


namespace {

using namespace effects_test;
using effects::ChainSlot;

// Every slot proc reads this global state at each buffer. Resetting settings, effect values,
// volume (1.0, unmuted) and legacy volume keeps one test's values out of the next.
class Chain : public testing::Test {
protected:
    void SetUp() override {
        storage::resetSettingsForTests();
        effects::effectValues().resetToDefaults();
        effects::volumeStateChanged(1.0f, false);
        effects::effectValues().setLegacyVolume(false);
    }
};

// Feeds interleaved `buf` to the proc in blocks of `block` frames, the last block shorter; 1000
// frames at 512 give blocks of 512 and 488. The pointer offset counts samples, so it is frames
// times channels.
void run(const audio::DspProc& proc, std::vector<float>& buf, int block = 512, int channels = 2) {
    const int frames = static_cast<int>(buf.size()) / channels;
    for (int at = 0; at < frames; at += block) proc(buf.data() + static_cast<std::size_t>(at) * channels, std::min(block, frames - at), channels);
}

TEST_F(Chain, EchoSlotUsesTheStoredDelayFeedbackAndMix) {
    effects::setEffectValue(effects::kIdEchoDelay, 100.0f);
    effects::setEffectValue(effects::kIdEchoFeedback, 50.0f);
    effects::setEffectValue(effects::kIdEchoMix, 40.0f);
    audio::DspProc echo = effects::makeSlotProc(ChainSlot::kEcho, kRate);
    std::vector<float> buf = silence(kRate);
    buf[0] = buf[1] = 1.0f;
    run(echo, buf);
    // Mix 40 leaves 0.6 of the dry impulse. The first echo, 4410 frames later, is the 0.4 wet
    // share, and feedback 50 halves the next repeat to 0.2 (checked on the right channel).
    EXPECT_FLOAT_EQ(sample(buf, 0, 0), 0.6f);
    EXPECT_FLOAT_EQ(sample(buf, 4410, 0), 0.4f);
    EXPECT_FLOAT_EQ(sample(buf, 8820, 1), 0.2f);
}

TEST_F(Chain, AValueStoredBetweenBuffersIsHeardFromTheNextBuffer) {
    storage::settings().advanced.eqBassFreq = 80.0f;
    // The proc is built before the bass gain changes. So hearing the 9 dB in the second half shows
    // the gain is read per buffer, not captured when the proc is made.
    audio::DspProc bass = effects::makeSlotProc(ChainSlot::kEq, kRate);
    std::vector<float> tone = sine(2 * kRate, 80.0, 0.1f);
    std::vector<float> first(tone.begin(), tone.begin() + 2 * kRate);  // one second each
    run(bass, first);
    EXPECT_NEAR(db(rms(first, 0, kRate / 2, kRate) / rms(tone, 0, kRate / 2, kRate)), 0.0, 0.05);
    effects::setEffectValue(effects::kIdEqBass, 9.0f);
    // The second half continues the same tone, so the filter runs on without a discontinuity of
    // its own.
    std::vector<float> second(tone.begin() + 2 * kRate, tone.end());
    run(bass, second);
    EXPECT_NEAR(db(rms(second, 0, kRate / 2, kRate) / rms(tone, 0, kRate / 2, kRate)), 9.0, 0.5);
}

TEST_F(Chain, EqBandsSitAtTheConfiguredFrequencies) {
    storage::settings().advanced.eqMidFreq = 2500.0f;
    effects::setEffectValue(effects::kIdEqMid, -12.0f);
    audio::DspProc mid = effects::makeSlotProc(ChainSlot::kEq, kRate);
    // Only the mid band's frequency and gain differ from the defaults. A tone exactly at 2500 Hz
    // loses the full -12 dB only if the band is centred where configured.
    std::vector<float> tone = sine(kRate, 2500.0, 0.2f);
    std::vector<float> out = tone;
    run(mid, out);
    EXPECT_NEAR(db(rms(out, 0, kRate / 2, kRate) / rms(tone, 0, kRate / 2, kRate)), -12.0, 0.5);
}

TEST_F(Chain, ReverbSlotFollowsTheReverbKind) {
    // With the default settings the reverb slot yields no proc at all; kinds 1 to 3 must each give
    // one.
    EXPECT_FALSE(effects::makeSlotProc(ChainSlot::kReverb, kRate));
    for (int kind = 1; kind <= 3; ++kind) {
        storage::settings().effects.reverbAlgorithm = kind;
        audio::DspProc reverb = effects::makeSlotProc(ChainSlot::kReverb, kRate);
        ASSERT_TRUE(reverb) << kind;
        std::vector<float> buf = silence(kRate);
        buf[0] = buf[1] = 1.0f;
        run(reverb, buf);
        // A single-sample impulse leaves level well after itself only if the reverb adds a tail.
        EXPECT_GT(rms(buf, 0, kRate / 10, kRate / 2), 1e-4) << kind;
    }
}

TEST_F(Chain, VolumeSlotFollowsVolumeMuteAndLegacyVolume) {
    audio::DspProc stage = effects::makeSlotProc(ChainSlot::kVolume, kRate);
    const std::vector<float> in = sine(kRate / 10, 440.0, 0.3f);
    std::vector<float> out = in;
    run(stage, out);
    // At volume 1.0, unmuted, the slot leaves the samples bit-identical, not merely close.
    EXPECT_EQ(out, in);

    effects::volumeStateChanged(0.5f, false);
    out = in;
    run(stage, out);
    // Volume 0.5 scales by 0.25, the square of the volume. A late frame is compared so that any
    // ramp from the earlier volume has passed.
    EXPECT_FLOAT_EQ(sample(out, 4000, 0), sample(in, 4000, 0) * 0.25f);

    effects::volumeStateChanged(0.5f, true);
    out = in;
    run(stage, out);
    EXPECT_EQ(sample(out, 4000, 0), 0.0f);

    effects::effectValues().setLegacyVolume(true);
    out = in;
    run(stage, out);
    // With legacy volume on, the slot leaves samples untouched even at 0.5 and muted.
    EXPECT_EQ(out, in);
}

TEST_F(Chain, NoSlotAllocatesWhileProcessing) {
    // Kind 1 is set first so the plain kReverb proc exists. Kinds 2 and 3 are appended afterwards,
    // so all three reverbs run in the same pass.
    storage::settings().effects.reverbAlgorithm = 1;
    effects::ImpulseResponse room;  // long enough for partitions on the convolver's worker
    room.left.assign(100000, 0.01f);
    room.right = room.left;
    effects::convolver().setImpulseResponse(room);
    std::vector<audio::DspProc> procs;
    for (ChainSlot slot : {ChainSlot::kReverb, ChainSlot::kEcho, ChainSlot::kEq, ChainSlot::kCompressor, ChainSlot::kStereoWidth, ChainSlot::kCenterCancel,
                           ChainSlot::kConvolution, ChainSlot::kVolume})
        procs.push_back(effects::makeSlotProc(slot, kRate));
    for (int kind = 2; kind <= 3; ++kind) {
        storage::settings().effects.reverbAlgorithm = kind;
        procs.push_back(effects::makeSlotProc(ChainSlot::kReverb, kRate));
    }
    std::vector<float> buf = sine(kRate, 300.0, 0.4f, 2, 0.3f);
    // Parameter changes between buffers, as the UI thread makes them, crossing every
    // processor's glides and the center cancel's switch to its spectral side.
    const std::pair<int, float> changes[] = {
        {effects::kIdEchoDelay, 700.0f},   {effects::kIdEqPreamp, -6.0f},   {effects::kIdEqTreble, 8.0f},
        {effects::kIdCompThreshold, -40.0f}, {effects::kIdStereoWidth, 150.0f}, {effects::kIdCenterCancel, 60.0f},
        {effects::kIdReverbMix, 80.0f},    {effects::kIdDx8ReverbTime, 2000.0f}, {effects::kIdI3dl2Density, 20.0f},
        {effects::kIdCenterCancel, -50.0f}, {effects::kIdCenterCancel, 30.0f}, {effects::kIdConvMix, 90.0f},
        {effects::kIdConvGain, -6.0f}};
    std::size_t next = 0;
    int allocations = 0;
    // In 441-frame buffers, one change is applied at every eighth buffer, while the volume
    // alternates between 1.0 and 0.7. The check after the loop confirms all 13 changes happened
    // inside the second processed.
    for (int at = 0; at < kRate; at += 441) {
        if (at % (441 * 8) == 0 && next < std::size(changes)) {
            effects::setEffectValue(changes[next].first, changes[next].second);
            effects::volumeStateChanged(next % 2 ? 0.7f : 1.0f, false);
            ++next;
        }
        // Only the proc calls are counted. The parameter changes above stay outside the counted
        // span, as they would on the UI thread.
        testsupport::startCountingAllocations();
        for (const audio::DspProc& proc : procs) proc(buf.data() + 2 * at, std::min(441, kRate - at), 2);
        allocations += testsupport::stopCountingAllocations();
    }
    EXPECT_EQ(next, std::size(changes));
    EXPECT_EQ(allocations, 0);
    // The convolver is global, so its response is cleared to keep it from reaching later tests.
    effects::convolver().setImpulseResponse({});
}

// Effects switched on and off, and the reverb kind changed, while a tone plays through a real
// stream of the audio layer: every switch fades, none is heard as a click.
class SwitchFade : public Chain {
protected:
    // The user stream produces a sine whose phase carries across callbacks. The tone itself
    // therefore has no break between blocks, and any jump comes from the effects.
    void SetUp() override {
        Chain::SetUp();
        ASSERT_TRUE(audio::init(0, kRate));
        stream = audio::streamCreateUser(kRate, 2, audio::kDecode, [this](float* out, int frames) {
            for (int i = 0; i < frames; ++i, ++phase) {
                const float v = kAmplitude * static_cast<float>(std::sin(2.0 * M_PI * kHz * phase / kRate));
                // Not centred, so that stereo width and center cancel change it.
                out[2 * i] = v;
                // The right channel is -0.5 times the left.
                out[2 * i + 1] = -0.5f * v;
            }
            return frames;
        });
        ASSERT_NE(stream, 0u);
    }
    void TearDown() override {
        // The chain is removed before audio::free releases the stream it is attached to.
        effects::removeEffectChain();
        audio::free();
    }

    struct Switch {
        const char* name;
        std::function<void()> make;
    };

    // Pulls the stream in 10 ms blocks, as the output does, making one switch every 0.2 s;
    // returns the largest jump between neighbouring samples heard after each switch.
    std::vector<double> jumpsAfter(const std::vector<Switch>& switches) {
        std::vector<float> block(2 * 441);
        float last = 0.0f;
        std::vector<double> largest;
        // There are 20 blocks per switch plus one lead-in group. A switch fires at block 12 of
        // each group (blocks 12, 32, 52 and so on), and largest.size() doubles as the index of the
        // next switch.
        for (int i = 0; i < 20 * static_cast<int>(switches.size() + 1); ++i) {
            if (i % 20 == 12 && largest.size() < switches.size()) {
                switches[largest.size()].make();
                largest.push_back(0.0);
            }
            EXPECT_EQ(audio::channelGetData(stream, block.data(), 441), 441);
            for (int f = 0; f < 441; ++f) {
                // Only the left channel is tracked. Nothing is recorded before the first switch,
                // and `last` carries across blocks so that a jump at a block boundary counts.
                if (!largest.empty()) largest.back() = std::max(largest.back(), static_cast<double>(std::abs(block[2 * f] - last)));
                last = block[2 * f];
            }
        }
        return largest;
    }

    static constexpr double kHz = 110.0;
    static constexpr float kAmplitude = 0.3f;
    audio::Handle stream = 0;
    long phase = 0;
};

TEST_F(SwitchFade, SwitchingEffectsAndReverbKindsDoesNotClick) {
    // What the tone itself moves between two samples.
    const double toneJump = kAmplitude * 2.0 * M_PI * kHz / kRate;
    auto on = [](int index) { return [index] { effects::setEffectEnabled(index, true); }; };
    auto off = [](int index) { return [index] { effects::setEffectEnabled(index, false); }; };
    auto reverb = [](int kind) { return [kind] { effects::setReverbAlgorithm(kind); }; };
    // These extreme values make switching stereo width, center cancel and EQ change the level
    // strongly, so a switch without a fade would show as a large jump.
    effects::setEffectValue(effects::kIdStereoWidth, 0.0f);
    effects::setEffectValue(effects::kIdCenterCancel, -100.0f);
    effects::setEffectValue(effects::kIdEqPreamp, -6.0f);
    effects::ImpulseResponse room;  // a quieter copy and a short echo
    room.left.assign(300, 0.0f);
    room.left[0] = 0.5f;
    room.left[299] = 0.2f;
    room.right = room.left;
    effects::convolver().setImpulseResponse(room);
    effects::ImpulseResponse hall = room;  // another room, with partitions on the worker
    hall.left.assign(60000, 0.0f);
    hall.left[0] = 0.4f;
    for (int n = 1; n < 60000; ++n) hall.left[n] = 0.3f / 8000.0f * std::exp(-n / 8000.0f);
    hall.right = hall.left;
    // The chain is attached only after the values and the room are set, so the tone runs through
    // them from the start.
    effects::applyEffectChain(stream);
    const std::vector<Switch> switches = {
        {"Freeverb on", reverb(1)},     {"Freeverb to DX8", reverb(2)},  {"DX8 to I3DL2", reverb(3)},
        {"reverb off", reverb(0)},      {"echo on", on(effects::kDspEcho)}, {"echo off", off(effects::kDspEcho)},
        {"EQ on", on(effects::kDspEq)}, {"EQ off", off(effects::kDspEq)},
        {"compressor on", on(effects::kDspCompressor)},     {"compressor off", off(effects::kDspCompressor)},
        {"stereo width on", on(effects::kDspStereoWidth)},  {"stereo width off", off(effects::kDspStereoWidth)},
        {"center cancel on", on(effects::kDspCenterCancel)}, {"center cancel off", off(effects::kDspCenterCancel)},
        {"convolution on", on(effects::kDspConvolution)},
        {"convolution room changed", [&hall] { effects::convolver().setImpulseResponse(hall); }},
        {"convolution off", off(effects::kDspConvolution)},
        {"3D on", on(effects::kDspSpatial)},
        {"3D to 5.1", [] { effects::setEffectValue(effects::kId3dMode, 1.0f); }},
        {"3D rear speaker off", [] { effects::setEffectValue(effects::kId3dRearSpeaker, 0.0f); }},
        {"3D rotated", [] { effects::setEffectValue(effects::kId3dRotation, 90.0f); }},
        {"3D off", off(effects::kDspSpatial)},
    };
    const std::vector<double> jumps = jumpsAfter(switches);
    ASSERT_EQ(jumps.size(), switches.size());
    for (std::size_t i = 0; i < switches.size(); ++i) {
        // The reverbs and the echo add to the tone (by less than twice its size); a switch that
        // cuts jumps by a good part of the amplitude, many times more.
        EXPECT_LT(jumps[i], 3.0 * toneJump) << switches[i].name;
    }
    // The global convolver's response is cleared again so the next test starts without a room.
    effects::convolver().setImpulseResponse({});
}

}  // namespace
