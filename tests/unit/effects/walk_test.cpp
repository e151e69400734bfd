// The parameter walk as the user drives it: key sequences against what is spoken, and what
// the changes do to the stored values and to a stream the engine plays.
#include "audio/audio.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "player/effect_walk.h"
#include "spoken.h"
#include "storage/settings.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "tempo/tempo_processor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using effects::effectValues;
using effects_test::takeSpoken;

class EffectWalk : public testing::Test {
protected:
    // The table test calls this again for every case, so it must bring every piece of shared state
    // back to the start. The final takeSpoken drains whatever the reset itself said, so the first
    // key of a case starts from an empty queue.
    void SetUp() override {
        storage::resetSettingsForTests();
        effectValues().resetToDefaults();
        effectValues().setMuted(false);
        effectValues().setLegacyVolume(false);
        effects::resetEffectSelection();
        // The hook captures this fixture. TearDown puts default hooks back, so the lambda is not
        // left behind for later tests.
        engine::hooks().refreshStatusBar = [this] { ++statusRefreshes; };
        takeSpoken();
    }
    void TearDown() override { engine::hooks() = engine::EngineHooks {}; }

    // Keys: [ ] selection, U D up and down, B Backspace, H Ctrl+Home, E Ctrl+End, 1-0 and -
    // = the Ctrl toggles.
    std::vector<std::string> press(const std::string& keys) {
        // Texts are gathered after each key, so the result follows key order. A key that speaks
        // nothing adds nothing, which is why "1UDBHE" yields one text.
        std::vector<std::string> spoken;
        for (char k : keys) {
            switch (k) {
                case '[': effects::selectEffect(-1); break;
                case ']': effects::selectEffect(1); break;
                case 'U': effects::adjustEffect(1); break;
                case 'D': effects::adjustEffect(-1); break;
                case 'B': effects::resetEffect(); break;
                case 'H': effects::effectToMinimum(); break;
                case 'E': effects::effectToMaximum(); break;
                // Keys 1 to 4 give stream indices 0 to 3, which the cases show as Volume, Pitch,
                // Tempo and Rate. Keys 6 to 9 give DSP index 1 to 4, since k - '5' yields 1 for
                // '6'.
                case '1': case '2': case '3': case '4': effects::toggleStreamEffect(k - '1'); break;
                case '5': effects::cycleReverbAlgorithm(); break;
                case '6': case '7': case '8': case '9': effects::toggleDspEffect(k - '5'); break;
                case '0': effects::toggleDspEffect(5); break;
                case '-': effects::toggleDspEffect(6); break;
                case '=': effects::toggleDspEffect(7); break;
                // A typo in a case's keys fails the test here instead of being skipped in silence.
                default: ADD_FAILURE() << "unknown key " << k;
            }
            for (std::string& text : takeSpoken()) spoken.push_back(std::move(text));
        }
        return spoken;
    }

    // Counts status-bar refreshes. Only the volume is expected to raise it: once in the clamp test
    // and not at all for pitch and rate.
    int statusRefreshes = 0;
};

// The same with a tone playing through the engine on the no-sound device.
class EffectWalkWhilePlaying : public EffectWalk {
protected:
    void SetUp() override {
        EffectWalk::SetUp();
        // The rest of this setup needs a running audio layer before a file can be opened.
        ASSERT_TRUE(audio::init(0, 44100));
        // What the window would do around an open; nothing of it is checked here.
        engine::EngineHooks& h = engine::hooks();
        h.refreshWindowTitle = [] {};
        h.getResumePosition = [](const std::string&) { return 0.0; };
        h.playsVideo = [](const std::string&) { return false; };
        h.closeVideo = [] {};
        const std::string tone = dir.file("tone.wav");
        ASSERT_TRUE(testsupport::makeSine(tone, 440.0, 2.0, 22050));
        // Opened with false as the second argument. The tests then use the stream from
        // engine().outputStream.
        ASSERT_EQ(engine::openMedia(tone, false), engine::OpenResult::kOpened);
        // A zero handle would mean nothing is playing, and the attribute reads below would have no
        // stream to query.
        ASSERT_NE(engine::engine().outputStream, 0u);
    }
    void TearDown() override {
        // The stream is released before the audio layer is freed. The engine is then replaced by a
        // fresh PlaybackEngine, so no stale handle or live flag reaches the next test.
        engine::releaseCurrentStream();
        audio::free();
        engine::engine() = engine::PlaybackEngine {};
        EffectWalk::TearDown();
    }

    // The call's result is ignored, so a failed read shows up as 0. The rate test compares this
    // value with 1.5 × sourceRate, which shows that rate is applied as the playback frequency.
    float outputFrequency() const {
        float freq = 0.0f;
        audio::channelGetAttribute(engine::engine().outputStream, audio::Attrib::kFreq, freq);
        return freq;
    }

    // Holds the tone file for the life of the fixture.
    testsupport::TempDir dir;
};

using Spoken = std::vector<std::string>;

// setup may be null. When present, it edits the freshly reset settings before any key is pressed.
struct WalkCase {
    const char* name;
    std::function<void(storage::Settings&)> setup;
    const char* keys;
    Spoken expected;
};

TEST_F(EffectWalk, KeySequencesSpeakTheExpectedTexts) {
    // Defaults shown by the cases: volume moves in 2% steps (100, 98, 96) and tops out at 100%
    // unless amplification allows 400%. Selection clamps at both ends of the row list and
    // re-speaks the row it stays on, and an adjustment at a limit re-speaks the clamped value.
    // Reverb algorithm 1 is Freeverb, 2 is DX8 and 3 is I3DL2, and '5' cycles through them and
    // then Off. Each algorithm shows only its own rows: three for Freeverb and DX8, at least four
    // for I3DL2. 3D rotation wraps: 180 + 5 gives -175.
    const WalkCase cases[] = {
        {"only Volume: ] stays and re-announces", nullptr, "]]", {"Volume 100%", "Volume 100%"}},
        {"every effect off: [", nullptr, "1[", {"Volume disabled", "No parameters available"}},
        {"Up, Down, Backspace on nothing do nothing", nullptr, "1UDBHE", {"Volume disabled"}},
        {"volume steps stop at 100% without amplification", nullptr, "UDDE", {"Volume 100%", "Volume 98%", "Volume 96%", "Volume 100%"}},
        {"volume goes to 400% with amplification",
         [](storage::Settings& s) { s.playback.allowAmplify = true; },
         "EHB",
         {"Volume 400%", "Volume 0%", "Volume 100%"}},
        {"volume step follows the setting",
         [](storage::Settings& s) { s.playback.volumeStep = 0.05f; },
         "D",
         {"Volume 95%"}},
        {"walk clamps at both ends",
         nullptr,
         "4]]][[[",
         {"Rate enabled", "Rate 1.00x", "Rate 1.00x", "Rate 1.00x", "Volume 100%", "Volume 100%", "Volume 100%"}},
        {"rate in semitone steps",
         [](storage::Settings& s) {
             // Mode 1 steps in semitones: 1.00 × 2^(1/12) ≈ 1.06, then 2^(2/12) ≈ 1.12. At the
             // 0.25x floor, D re-speaks 0.25x.
             s.effects.rateStepMode = 1;
             // With Volume off, Rate is the only row, so the first ']' lands on it.
             s.effects.volume = false;
         },
         "4]UUBHD",
         {"Rate enabled", "Rate 1.00x", "Rate 1.06x", "Rate 1.12x", "Rate 1.00x", "Rate 0.25x", "Rate 0.25x"}},
        {"rate in 0.01 steps", [](storage::Settings& s) { s.effects.rate = true; s.effects.volume = false; }, "]UUE", {"Rate 1.00x", "Rate 1.01x", "Rate 1.02x", "Rate 4.00x"}},
        {"pitch shows its sign",
         [](storage::Settings& s) { s.effects.volume = false; },
         "2]UBDDH",
         {"Pitch enabled", "Pitch +0 semitones", "Pitch +1 semitones", "Pitch +0 semitones", "Pitch -1 semitones",
          "Pitch -2 semitones", "Pitch -12 semitones"}},
        {"tempo in 5% steps", [](storage::Settings& s) { s.effects.volume = false; }, "3]UE", {"Tempo enabled", "Tempo 0%", "Tempo 5%", "Tempo 200%"}},
        {"reverb kinds replace each other's rows in the walk",
         [](storage::Settings& s) { s.effects.volume = false; },
         "5]]]]5[]]]5]]]]5[",
         {"Reverb: Freeverb", "Reverb Mix 30%", "Reverb Room 50%", "Reverb Damp 50%", "Reverb Damp 50%",
          "Reverb: DX8 Reverb", "DX8 Reverb Time 1000ms", "DX8 HF Ratio 0.5", "DX8 Reverb Mix -10dB",
          "DX8 Reverb Mix -10dB", "Reverb: I3DL2 Reverb", "I3DL2 Room -1000mB", "I3DL2 Decay 1.49s",
          "I3DL2 Diffusion 100%", "I3DL2 Density 100%", "Reverb: Off", "No parameters available"}},
        {"reverb values", [](storage::Settings& s) { s.effects.reverbAlgorithm = 1; s.effects.volume = false; }, "]UUHE", {"Reverb Mix 30%", "Reverb Mix 35%", "Reverb Mix 40%", "Reverb Mix 0%", "Reverb Mix 100%"}},
        {"DX8 values speak their decimals",
         [](storage::Settings& s) { s.effects.reverbAlgorithm = 2; s.effects.volume = false; },
         "]]UHE]D",
         {"DX8 Reverb Time 1000ms", "DX8 HF Ratio 0.5", "DX8 HF Ratio 0.6", "DX8 HF Ratio 0.001", "DX8 HF Ratio 0.999",
          "DX8 Reverb Mix -10dB", "DX8 Reverb Mix -13dB"}},
        {"I3DL2 decay speaks its decimals",
         [](storage::Settings& s) { s.effects.reverbAlgorithm = 3; s.effects.volume = false; },
         "]]UH",
         {"I3DL2 Room -1000mB", "I3DL2 Decay 1.49s", "I3DL2 Decay 1.99s", "I3DL2 Decay 0.1s"}},
        {"echo rows and their ends",
         [](storage::Settings& s) { s.effects.volume = false; },
         "6]UEUB]]D6[",
         {"Echo enabled", "Echo Delay 300ms", "Echo Delay 350ms", "Echo Delay 2000ms", "Echo Delay 2000ms",
          "Echo Delay 300ms", "Echo Feedback 40%", "Echo Mix 30%", "Echo Mix 25%", "Echo disabled",
          "No parameters available"}},
        {"EQ bands show their sign",
         [](storage::Settings& s) { s.effects.volume = false; },
         "7]H]UDD",
         {"EQ enabled", "EQ Preamp 0dB", "EQ Preamp -15dB", "EQ Bass +0dB", "EQ Bass +1dB", "EQ Bass +0dB", "EQ Bass -1dB"}},
        {"compressor rows",
         [](storage::Settings& s) { s.effects.volume = false; },
         "8]]]]]]",
         {"Compressor enabled", "Comp Threshold -20dB", "Comp Ratio 4:1", "Comp Attack 20ms", "Comp Release 200ms",
          "Comp Gain 0dB", "Comp Gain 0dB"}},
        {"width, center cancel, convolution",
         [](storage::Settings& s) { s.effects.volume = false; },
         "9]E0]H-]U",
         {"Stereo Width enabled", "Stereo Width 100%", "Stereo Width 200%", "Center Cancel enabled", "Center Cancel 0%",
          "Center Cancel -100%", "Convolution enabled", "Conv Mix 50%", "Conv Mix 55%"}},
        {"3D rotation wraps and the mode toggles",
         [](storage::Settings& s) { s.effects.volume = false; },
         "=]]]EU]UUU]D",
         {"3D Audio enabled", "3D Blend 100%", "3D Width 45 deg", "3D Rotation 0 deg", "3D Rotation 180 deg",
          "3D Rotation -175 deg", "3D Mode: Binaural", "3D Mode: 5.1 Surround", "3D Mode: Binaural",
          "3D Mode: 5.1 Surround", "3D Rear Speaker: On", "3D Rear Speaker: Off"}},
        {"3D rotation wraps downwards too",
         [](storage::Settings& s) { s.effects.volume = false; s.dspEffects.spatialAudio = true; },
         "]]]HD",
         {"3D Blend 100%", "3D Width 45 deg", "3D Rotation 0 deg", "3D Rotation -180 deg", "3D Rotation 175 deg"}},
        {"3D listener position", [](storage::Settings& s) { s.effects.volume = false; s.dspEffects.spatialAudio = true; }, "]]]]]]UH", {"3D Blend 100%", "3D Width 45 deg", "3D Rotation 0 deg", "3D Mode: Binaural", "3D Rear Speaker: On", "3D Listener X 0", "3D Listener X 1", "3D Listener X -50"}},
        {"selection moves to the first row when its effect is switched off",
         nullptr,
         "6]1U",
         {"Echo enabled", "Echo Delay 300ms", "Volume disabled", "Echo Delay 350ms"}},
        {"value changes are silent with the Effect speech setting off, toggles are not",
         [](storage::Settings& s) { s.speech.effect = false; },
         "]UD2",
         {"Pitch enabled"}},
    };
    // Each case stands alone. SetUp is run again for every case, even though TEST_F has already
    // run it once before the first.
    for (const WalkCase& c : cases) {
        SetUp();
        // Settings are edited after the reset, so the walk reads the case's values and not
        // leftovers from the previous case.
        if (c.setup) c.setup(storage::settings());
        // The case name tags any failure, since all cases share one test.
        EXPECT_EQ(press(c.keys), c.expected) << c.name;
    }
}

// With Volume off and Tempo and Rate on, the rows are Tempo then Rate. Every B, U, H and E on
// either row speaks the refusal, while ']' still moves the selection and speaks the value.
TEST_F(EffectWalkWhilePlaying, LiveStreamRefusesTempoAndRateChanges) {
    storage::settings().effects.volume = false;
    storage::settings().effects.tempo = true;
    storage::settings().effects.rate = true;
    // Set before isLive is raised, so the processor takes 25. The later checks show that the
    // refused keys left it there.
    effects::setEffectValue(effects::kIdTempo, 25.0f);
    engine::engine().isLive = true;
    // Read after the live flag is set but before any rate change, so the final check shows the
    // direct setEffectValue call did not alter the frequency.
    const float rateBefore = outputFrequency();
    EXPECT_EQ(press("]BUHE]U"), (Spoken{"Tempo 25%", "Not available for live streams", "Not available for live streams",
                                        "Not available for live streams", "Not available for live streams", "Rate 1.00x",
                                        "Not available for live streams"}));
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdTempo), 25.0f);
    EXPECT_FLOAT_EQ(storage::settings().playback.tempo, 25.0f);
    EXPECT_FLOAT_EQ(tempo::currentTempoProcessor()->getTempo(), 25.0f);
    // Set on a live stream directly (not through the keys), tempo and rate stay off it too.
    effects::setEffectValue(effects::kIdTempo, 50.0f);
    effects::setEffectValue(effects::kIdRate, 2.0f);
    EXPECT_FLOAT_EQ(tempo::currentTempoProcessor()->getTempo(), 25.0f);
    EXPECT_FLOAT_EQ(outputFrequency(), rateBefore);
}

// Tempo 400 is clamped to 200, the same maximum the walk speaks as "Tempo 200%". Each value also
// reaches its field in settings().playback.
TEST_F(EffectWalkWhilePlaying, PitchTempoAndRateReachThePlayingStream) {
    effects::setEffectValue(effects::kIdPitch, 3.0f);
    effects::setEffectValue(effects::kIdTempo, 400.0f);  // clamped
    effects::setEffectValue(effects::kIdRate, 1.5f);
    EXPECT_FLOAT_EQ(tempo::currentTempoProcessor()->getPitch(), 3.0f);
    EXPECT_FLOAT_EQ(tempo::currentTempoProcessor()->getTempo(), 200.0f);
    EXPECT_FLOAT_EQ(outputFrequency(), 1.5f * engine::engine().sourceRate);
    EXPECT_FLOAT_EQ(storage::settings().playback.pitch, 3.0f);
    EXPECT_FLOAT_EQ(storage::settings().playback.tempo, 200.0f);
    EXPECT_FLOAT_EQ(storage::settings().playback.rate, 1.5f);
}

// In legacy mode a value of 0.5 reaches the stream as volume 0.25, while the setting keeps 0.5.
TEST_F(EffectWalkWhilePlaying, LegacyVolumeGoesToTheStreamsVolume) {
    effects::setLegacyVolume(true);
    effects::setEffectValue(effects::kIdVolume, 0.5f);
    float volume = 0.0f;
    ASSERT_TRUE(audio::channelGetAttribute(engine::engine().outputStream, audio::Attrib::kVol, volume));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FLOAT_EQ(storage::settings().playback.volume, 0.5f);
}

// With no stream, the values still land in the value table and the settings. Pitch and rate raise
// no status refresh.
TEST_F(EffectWalk, WithNothingPlayingValuesAreOnlyStored) {
    effects::setEffectValue(effects::kIdPitch, -4.0f);
    effects::setEffectValue(effects::kIdRate, 0.5f);
    EXPECT_EQ(engine::engine().outputStream, 0u);
    EXPECT_FLOAT_EQ(storage::settings().playback.pitch, -4.0f);
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdRate), 0.5f);
    EXPECT_EQ(statusRefreshes, 0);
}

// Each value is clamped to its range: echo delay 5000 to 2000, compressor attack 0 up to 0.01,
// listener Z 99 to 50, and volume 3 to 1 without amplification. Center cancel -40 is in range and
// kept.
TEST_F(EffectWalk, SetEffectValueClampsAndKeepsTheSettingsRecordCurrent) {
    struct Case {
        int id;
        float value, stored;
    };
    for (const Case& c : {Case{effects::kIdEchoDelay, 5000.0f, 2000.0f}, Case{effects::kIdCompAttack, 0.0f, 0.01f},
                          Case{effects::kIdCenterCancel, -40.0f, -40.0f}, Case{effects::kId3dListenerZ, 99.0f, 50.0f},
                          Case{effects::kIdVolume, 3.0f, 1.0f}}) {
        effects::setEffectValue(c.id, c.value);
        EXPECT_FLOAT_EQ(effectValues().get(c.id), c.stored) << c.id;
        // Only ids from kFirstId on have a slot in the DspParams record. Volume is below that
        // range, so it is checked through playback.volume after the loop.
        if (c.id >= storage::Settings::DspParams::kFirstId) {
            EXPECT_FLOAT_EQ(storage::settings().dspParams.byId(c.id), c.stored) << c.id;
        }
    }
    EXPECT_FLOAT_EQ(storage::settings().playback.volume, 1.0f);
    EXPECT_EQ(statusRefreshes, 1) << "the volume, and only it, shows in the status bar";
}

// A settings file without [DSPParams] must give the effect table's defaults: the record and
// the table both take them from the settings keys.
TEST(EffectDefaults, SettingsRecordAndEffectTableAgree) {
    // A default-built record is compared with the table over every id from kFirstId to kLastId
    // inclusive, and then the four playback values.
    const storage::Settings::DspParams record;
    for (int id = storage::Settings::DspParams::kFirstId; id <= storage::Settings::DspParams::kLastId; ++id)
        EXPECT_FLOAT_EQ(record.byId(id), effects::effectParam(id).def) << effects::effectParam(id).name;
    const storage::Settings::Playback playback;
    EXPECT_FLOAT_EQ(playback.volume, effects::effectParam(effects::kIdVolume).def);
    EXPECT_FLOAT_EQ(playback.pitch, effects::effectParam(effects::kIdPitch).def);
    EXPECT_FLOAT_EQ(playback.tempo, effects::effectParam(effects::kIdTempo).def);
    EXPECT_FLOAT_EQ(playback.rate, effects::effectParam(effects::kIdRate).def);
}

// Out-of-range stored values are clamped both in the table and back in the settings: echo delay
// 9000 becomes 2000, while an in-range reverb mix of 45 is kept. The earlier selectEffect(1) shows
// that applying the settings puts the selection back on Volume.
TEST_F(EffectWalk, ApplyingTheSettingsClampsStoredValuesAndStartsAtVolume) {
    auto& s = storage::settings();
    s.dspParams.echoDelay = 9000.0f;
    s.dspParams.reverbMix = 45.0f;
    s.playback.pitch = 2.0f;
    s.advanced.legacyVolume = true;
    effects::selectEffect(1);
    effects::applyEffectSettings();
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdEchoDelay), 2000.0f);
    EXPECT_FLOAT_EQ(s.dspParams.echoDelay, 2000.0f);
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdReverbMix), 45.0f);
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdPitch), 2.0f);
    EXPECT_TRUE(effectValues().legacyVolume());
    EXPECT_EQ(effects::currentEffectId(), effects::kIdVolume);
}

TEST_F(EffectWalk, ToggledFlagsLandInTheSettingsRecord) {
    // The compressor key '8' is the one left out, so only its flag must stay off.
    press("6790-=");
    const auto& d = storage::settings().dspEffects;
    EXPECT_TRUE(d.echo && d.eq && d.stereoWidth && d.centerCancel && d.convolution && d.spatialAudio);
    EXPECT_FALSE(d.compressor);
    // Two cycles from Off give algorithm 2. Two more pass 3 and come back to 0, which also clears
    // the reverb flag.
    press("55");
    EXPECT_EQ(storage::settings().effects.reverbAlgorithm, 2);
    EXPECT_TRUE(storage::settings().dspEffects.reverb);
    press("55");
    EXPECT_EQ(storage::settings().effects.reverbAlgorithm, 0);
    EXPECT_FALSE(storage::settings().dspEffects.reverb);
}

}  // namespace
