// OK of the Options dialog as plain functions: the number fields, reading the record into the
// form and back, and the order and values of what OK asks of the player.
#include "recording_ports.h"
#include "shell/options/number_text.h"
#include "shell/options/options_apply.h"
#include "shell/options/options_form.h"
#include "storage/settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using optionstest::RecordingPorts;
using Calls = std::vector<std::string>;

// readInteger works like atoi. It skips leading spaces, reads an optional sign, stops at the first
// non-digit and gives 0 for text with no number. Unlike atoi, a value outside int, such as
// 2147483648, gives nullopt instead of wrapping. readDecimal reads "1e3" as 1000, while
// readInteger stops at "e" and gives 1. A decimal that overflows double ("1e400") gives nullopt.
// "inf" and "nan" read as 0, the same as other letters.
TEST(NumberText, ReadsAsAtoiAndAtofWithoutWrapping) {
    struct Case {
        const char* text;
        std::optional<int> integer;
        std::optional<double> decimal;
    };
    // The minimum int is written as -2147483647 - 1 because 2147483648 on its own is not an int
    // literal.
    const Case cases[] = {
        {"128", 128, 128.0},
        {"  42abc", 42, 42.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"-7", -7, -7.0},
        {"+5", 5, 5.0},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", std::nullopt, 2147483648.0},
        {"-2147483648", -2147483647 - 1, -2147483648.0},
        {"99999999999", std::nullopt, 99999999999.0},
        {"000000000000000000012", 12, 12.0},
        {"12.5", 12, 12.5},
        {"1e3", 1, 1000.0},
        {"1e400", 1, std::nullopt},
        {"inf", 0, 0.0},
        {"nan", 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(options::readInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(options::readDecimal(c.text), c.decimal) << c.text;
    }
}

// A record with a value other than the default in every field the dialog shows.
storage::Settings unusualSettings() {
    // Every later field is set away from its default value. A form that dropped or mixed up a
    // field would then change the record in the round-trip test.
    storage::Settings s;
    auto& p = s.playback;
    p.allowAmplify = true;
    p.rememberState = true;
    p.rememberPosMinutes = 45;
    p.bringToFront = false;
    p.loadFolder = true;
    p.minimizeToTray = false;
    p.showTitleInWindow = false;
    p.autoAdvance = false;
    p.playlistFollow = false;
    p.checkForUpdates = false;
    p.allowMultipleInstances = true;
    p.registerFileTypes = true;
    p.rewindOnPauseMs = 1500;
    p.volumeStep = 0.15f;
    s.general.language = "fr";
    s.recording = {"/music/rec", "%Y_%H", 2, 256};
    s.downloads = {"/downloads/pod", true};
    s.speech = {true, false, false};
    // Rows 0, 3, 6 and 9 of the twelve seek units end up on.
    for (int row = 0; row < 12; ++row) s.movement.seekUnit(row) = row % 3 == 0;
    s.movement.chapterSeek = false;
    s.movement.currentSeek = 3;
    s.effects.volume = false;
    s.effects.pitch = true;
    s.effects.tempo = true;
    s.effects.currentEffect = 2;
    s.effects.rateStepMode = 1;
    s.effects.reverbAlgorithm = 2;
    s.dspEffects.reverb = true;
    // Groups 1, 3, 5 and 7 end up on, and groups 2, 4 and 6 off.
    for (int g = 1; g < 8; ++g) s.dspEffects.byGroup(g) = g % 2 == 1;
    s.dspEffects.convolutionIR = "/ir/hall.wav";
    s.advanced = {2000, 20, 2, true, true, 120.0f, 2500.0f, 9000.0f};
    s.youTube.apiKey = "key-123";
    s.soundTouch = {false, 64, true, 120, 40, 12, true, 2};
    s.speedy.nonlinearSpeedup = false;
    s.signalsmith = {1, 6000};
    s.midi = {"/fonts/a.sf2", 512, true};
    return s;
}

// A record read into the form and applied unchanged must compare equal afterwards. Only the three
// calls OK always makes may appear. setAudioBuffer is still sent, with the stored buffer size and
// update period.
TEST(OptionsForm, ReadingTheRecordAndApplyingItUnchangedChangesNothing) {
    storage::Settings defaults;
    // A default record has no language. Without one, the form would pick a list entry and apply
    // would write a language back.
    defaults.general.language = "en";  // start-up fills in the language
    for (const storage::Settings& original : {defaults, unusualSettings()}) {
        storage::Settings s = original;
        RecordingPorts ports;
        // 2 is passed as the device in use.
        const auto form = options::formFromSettings(s, ports.devices, 2, s.youTube.apiKey);
        options::applyOptions(form, s, ports);
        EXPECT_EQ(s, original);
        EXPECT_EQ(ports.calls, (Calls {"refreshWindowTitle",
                                       "setAudioBuffer(" + std::to_string(s.advanced.bufferSize) + "," +
                                           std::to_string(s.advanced.updatePeriod) + ")",
                                       "saveSettings"}));
    }
}

// Stored values that match no list entry put the form on that list's fallback. For example, a 3%
// step shows as 2%, a 750 buffer as 500, and the unknown language "de" as entry 0. With no
// devices, the device stays -1.
TEST(OptionsForm, ListsWithoutAMatchingItemShowTheirFallback) {
    storage::Settings s;
    s.playback.volumeStep = 0.03f;
    s.playback.rememberPosMinutes = 7;
    s.advanced.bufferSize = 750;
    s.advanced.updatePeriod = 33;
    s.recording.bitrate = 100;
    s.soundTouch.aaFilterLength = 48;
    s.general.language = "de";
    const auto f = options::formFromSettings(s, {}, -1, "");
    EXPECT_EQ(f.volumeStepPercent, 2);
    EXPECT_EQ(f.rememberPosMinutes, 0);
    EXPECT_EQ(f.bufferSize, 500);
    EXPECT_EQ(f.updatePeriod, 100);
    EXPECT_EQ(f.recordingBitrate, 192);
    EXPECT_EQ(f.aaFilterLength, 32);
    EXPECT_EQ(f.language, 0);
    EXPECT_EQ(f.device, -1);
}

// The device in use is chosen if it is in the list. Otherwise the entry whose third field is true
// is chosen, otherwise the first entry. Id 9 is not in the list, so it falls back to entry 1 even
// though entry 2 is marked.
TEST(OptionsForm, DeviceInUseElseDefaultElseFirst) {
    const std::vector<options::DeviceChoice> devices {{1, "A", false}, {2, "B", true}, {3, "C", false}};
    const storage::Settings s;
    EXPECT_EQ(options::formFromSettings(s, devices, 3, "").device, 3);
    EXPECT_EQ(options::formFromSettings(s, devices, -1, "").device, 2);
    EXPECT_EQ(options::formFromSettings(s, {{1, "A", false}, {3, "C", false}}, -1, "").device, 1);
    EXPECT_EQ(options::formFromSettings(s, devices, 9, "").device, 1);
}

// One row: the record before, what the user changes, the port calls OK makes (those between
// the window title and the buffer, then those after it up to the save), and a check of the
// record afterwards.
struct ApplyCase {
    const char* what;
    std::function<void(storage::Settings&, RecordingPorts&)> before;
    std::function<void(options::OptionsForm&)> change;
    // calls is compared in full, so a call that is missing, extra or out of order fails the row.
    Calls calls;
    std::function<void(const storage::Settings&)> check;
};

// These are the calls when nothing needing a port changes. The buffer and update period are the
// defaults, 500 and 100.
const Calls kQuiet {"refreshWindowTitle", "setAudioBuffer(500,100)", "saveSettings"};
auto nothing = [](storage::Settings&, RecordingPorts&) {};

const ApplyCase kApplyCases[] = {
    {"bass 600 keeps the previous value", nothing, [](auto& f) { f.eqBassFreq = "600"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.advanced.eqBassFreq, 50.0f); }},
    {"bass 500 is taken", nothing, [](auto& f) { f.eqBassFreq = "500"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.advanced.eqBassFreq, 500.0f); }},
    {"treble 20000 and mid 199", nothing, [](auto& f) { f.eqTrebleFreq = "20000"; f.eqMidFreq = "199"; }, kQuiet,
     [](const auto& s) {
         // 20000 is accepted for treble, but 199 is refused for mid, so mid keeps its default of
         // 1000.
         EXPECT_EQ(s.advanced.eqTrebleFreq, 20000.0f);
         EXPECT_EQ(s.advanced.eqMidFreq, 1000.0f);
     }},
    {"max voices 0 keeps, 1000 is taken", nothing, [](auto& f) { f.maxVoices = "0"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.midi.maxVoices, 128); }},
    {"max voices 1000", nothing, [](auto& f) { f.maxVoices = "1000"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.midi.maxVoices, 1000); }},
    {"max voices that overflow are out of range", nothing, [](auto& f) { f.maxVoices = "99999999999"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.midi.maxVoices, 128); }},
    {"a sequence length of letters reads as 0 (automatic)", nothing, [](auto& f) { f.sequenceMs = "abc"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.soundTouch.sequenceMs, 0); }},
    {"seek window 101, overlap 50, tonality 20001", nothing,
     [](auto& f) { f.seekWindowMs = "101"; f.overlapMs = "50"; f.tonalityLimit = "20001"; }, kQuiet,
     [](const auto& s) {
         // Seek window 101 and tonality 20001 are refused and keep 28 and 0. Overlap 50 is taken.
         EXPECT_EQ(s.soundTouch.seekWindowMs, 28);
         EXPECT_EQ(s.soundTouch.overlapMs, 50);
         EXPECT_EQ(s.signalsmith.tonalityLimit, 0);
     }},
    {"rewind on pause: overflow keeps, negative becomes 0", [](auto& s, auto&) { s.playback.rewindOnPauseMs = 300; },
     [](auto& f) { f.rewindOnPauseMs = "4294967296"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.playback.rewindOnPauseMs, 300); }},
    {"rewind on pause negative", nothing, [](auto& f) { f.rewindOnPauseMs = "-20"; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.playback.rewindOnPauseMs, 0); }},
    {"a stored step of 3% is stored as 2%", [](auto& s, auto&) { s.playback.volumeStep = 0.03f; }, [](auto&) {}, kQuiet,
     [](const auto& s) { EXPECT_FLOAT_EQ(s.playback.volumeStep, 0.02f); }},
    {"amplify off at 250% brings the volume to 100% at once",
     [](auto& s, auto& p) {
         // 2.5 is above 1, so turning amplification off makes OK call setVolume(1) right after the
         // window title.
         s.playback.allowAmplify = true;
         p.currentVolume = 2.5f;
     },
     [](auto& f) { f.allowAmplify = false; }, {"refreshWindowTitle", "setVolume(1)", "setAudioBuffer(500,100)", "saveSettings"},
     [](const auto& s) { EXPECT_FALSE(s.playback.allowAmplify); }},
    {"amplify off at 80% leaves the volume", [](auto& s, auto& p) { s.playback.allowAmplify = true; p.currentVolume = 0.8f; },
     [](auto& f) { f.allowAmplify = false; }, kQuiet, [](const auto&) {}},
    {"every time unit off while 1 second is current: the first track unit",
     [](auto& s, auto&) {
         // Unit 0 is current, but rows 0 to 8 are turned off. The test expects index 10, which
         // stays on through seek5t.
         s.movement.seek1s = true;
         s.movement.seek5t = true;
         s.movement.currentSeek = 0;
     },
     [](auto& f) { for (int row = 0; row < 9; ++row) f.seekUnits[row] = false; }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.movement.currentSeek, 10); }},
    {"every unit off: the current one stays", [](auto& s, auto&) { s.movement.currentSeek = 1; },
     [](auto& f) { f.seekUnits.fill(false); }, kQuiet, [](const auto& s) { EXPECT_EQ(s.movement.currentSeek, 1); }},
    {"the chapter unit off while current: the first enabled unit",
     [](auto& s, auto&) {
         // The chapter unit, index 12, is current. Turning chapterSeek off moves the current unit
         // to 1, which seek30s keeps enabled.
         s.movement.currentSeek = 12;
         s.movement.seek30s = true;
     },
     [](auto& f) { f.chapterSeek = false; }, kQuiet, [](const auto& s) { EXPECT_EQ(s.movement.currentSeek, 1); }},
    {"the current stream effect off: the first one still on",
     [](auto& s, auto&) {
         // Tempo and rate are both on, and the expected result is 2. The first effect still on in
         // scan order wins, not every enabled one.
         s.effects.tempo = true;
         s.effects.rate = true;
         s.effects.currentEffect = 0;
     },
     [](auto& f) { f.streamEffects[0] = false; }, kQuiet, [](const auto& s) { EXPECT_EQ(s.effects.currentEffect, 2); }},
    {"every stream effect off: the current one stays", nothing, [](auto& f) { f.streamEffects.fill(false); }, kQuiet,
     [](const auto& s) { EXPECT_EQ(s.effects.currentEffect, 0); }},
    {"another device: switched after the playback boxes, before amplification",
     [](auto& s, auto& p) {
         s.playback.allowAmplify = true;
         p.currentVolume = 3.0f;
     },
     [](auto& f) {
         // Device 1 is in use, so choosing 2 triggers the switch. The switch must come before
         // setVolume in the call list.
         f.device = 2;
         f.allowAmplify = false;
     },
     {"refreshWindowTitle", "switchOutputDevice(2,USB Headset)", "setVolume(1)", "setAudioBuffer(500,100)", "saveSettings"},
     [](const auto&) {}},
    {"a failed device switch still saves", [](auto&, auto& p) { p.switchSucceeds = false; }, [](auto& f) { f.device = 2; },
     {"refreshWindowTitle", "switchOutputDevice(2,USB Headset)", "setAudioBuffer(500,100)", "saveSettings"},
     [](const auto&) {}},
    {"file types on, reverb, DSP effects, buffer, legacy volume, language: in that order",
     nothing,
     [](auto& f) {
         // Each change adds one call, and the expected list fixes their order. The language change
         // comes last and is followed by the restart notice. The save is always final.
         f.registerFileTypes = true;
         f.reverbAlgorithm = 3;
         f.dspEffects[2] = true;
         f.dspEffects[7] = true;
         f.bufferSize = 1000;
         f.updatePeriod = 20;
         f.legacyVolume = true;
         f.language = 1;
     },
     {"refreshWindowTitle", "registerFileTypes", "setReverbAlgorithm(3)", "setDspEffectEnabled(2,1)",
      "setDspEffectEnabled(7,1)", "setAudioBuffer(1000,20)", "setLegacyVolume(1)", "changeLanguage(fr)",
      "showRestartNotice", "saveSettings"},
     [](const auto& s) {
         EXPECT_EQ(s.effects.reverbAlgorithm, 3);
         EXPECT_TRUE(s.dspEffects.reverb);
         EXPECT_TRUE(s.dspEffects.eq);
         EXPECT_TRUE(s.dspEffects.spatialAudio);
         EXPECT_EQ(s.general.language, "fr");
         EXPECT_TRUE(s.playback.registerFileTypes);
     }},
    {"file types off and effects off",
     [](auto& s, auto&) {
         // Echo and reverb start on. Turning DSP effect 1 off gives setDspEffectEnabled(1,0), and
         // algorithm 0 leaves dspEffects.reverb false.
         s.playback.registerFileTypes = true;
         s.dspEffects.echo = true;
         s.effects.reverbAlgorithm = 1;
         s.dspEffects.reverb = true;
     },
     [](auto& f) {
         f.registerFileTypes = false;
         f.dspEffects[1] = false;
         f.reverbAlgorithm = 0;
     },
     {"refreshWindowTitle", "unregisterFileTypes", "setReverbAlgorithm(0)", "setDspEffectEnabled(1,0)",
      "setAudioBuffer(500,100)", "saveSettings"},
     [](const auto& s) { EXPECT_FALSE(s.dspEffects.reverb); }},
    {"back to English", [](auto& s, auto&) { s.general.language = "fr"; }, [](auto& f) { f.language = 0; },
     {"refreshWindowTitle", "setAudioBuffer(500,100)", "changeLanguage(en)", "showRestartNotice", "saveSettings"},
     [](const auto& s) { EXPECT_EQ(s.general.language, "en"); }},
    {"texts are cut to what the file reads back", nothing,
     [](auto& f) { f.recordingTemplate = std::string(600, 'x') + "é"; f.apiKey = std::string(510, 'k') + "éé"; }, kQuiet,
     [](const auto& s) {
         // Both cuts keep the two-byte é whole or drop it. The template loses the é entirely, and
         // the key keeps one of its two.
         EXPECT_EQ(s.recording.templateText, std::string(511, 'x'));
         EXPECT_EQ(s.youTube.apiKey, std::string(510, 'k') + "é");
     }},
};

// Each row starts from a fresh record with language "en" and device 1. Its before hook runs next,
// then the form is read, changed and applied. Finally the exact port calls and the row's own check
// are compared.
TEST(ApplyOptions, EdgeCasesAgainstThePortCalls) {
    for (const ApplyCase& c : kApplyCases) {
        SCOPED_TRACE(c.what);
        storage::Settings s;
        s.general.language = "en";
        RecordingPorts ports;
        // With 1 in use, a form device of 2 counts as a change and produces the switchOutputDevice
        // call.
        ports.device = 1;
        c.before(s, ports);
        auto form = options::formFromSettings(s, ports.devices, ports.device, "");
        c.change(form);
        options::applyOptions(form, s, ports);
        EXPECT_EQ(ports.calls, c.calls);
        c.check(s);
    }
}

}  // namespace
