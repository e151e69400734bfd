// Presets through a real settings file: round trip of the whole effect state, the list kept
// in order without duplicates, sanitised names, and presets from older files.
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "engine/playback_engine.h"
#include "player/effect_presets.h"
#include "player/effect_walk.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using effects::effectValues;

// Each test starts from fresh settings and default effect values. The settings file path points
// into a temporary directory, so presets are written to and read back from a real file that exists
// only for this test.
class Presets : public testing::Test {
protected:
    void SetUp() override {
        storage::resetSettingsForTests();
        effectValues().resetToDefaults();
        // Only the path is set here and nothing is written, so a test that saves nothing still
        // sees no file, as WithNoFileThereAreNoPresets expects.
        storage::settings().filePath = dir.file("Vireon.ini");
        engine::hooks().refreshStatusBar = [] {};  // a volume change shows there
    }
    // Puts back default engine hooks so the empty status-bar lambda from SetUp does not reach
    // later tests.
    void TearDown() override { engine::hooks() = engine::EngineHooks {}; }
    // Reads the file from disk on each call, so assertions check what was actually written rather
    // than any state held in memory.
    storage::IniFile file() const { return storage::IniFile::load(dir.file("Vireon.ini")); }

    testsupport::TempDir dir;
};

TEST_F(Presets, RoundTripRestoresTheWholeEffectStateButNotTheVolume) {
    auto& s = storage::settings();
    s.effects.pitch = true;
    s.effects.volume = false;
    effects::setReverbAlgorithm(3);
    effects::setEffectEnabled(effects::kDspEcho, true);
    effects::setEffectEnabled(effects::kDspCenterCancel, true);
    effects::setEffectEnabled(effects::kDspSpatial, true);
    effects::setEffectValue(effects::kIdPitch, -3.0f);
    effects::setEffectValue(effects::kIdTempo, 15.0f);
    effects::setEffectValue(effects::kIdRate, 1.25f);
    effects::setEffectValue(effects::kIdI3dl2Decay, 2.99f);
    effects::setEffectValue(effects::kIdEchoDelay, 450.0f);
    effects::setEffectValue(effects::kIdDx8HfRatio, 0.123f);
    effects::setEffectValue(effects::kId3dRotation, -95.0f);
    effects::setEffectValue(effects::kIdVolume, 0.5f);
    ASSERT_TRUE(effects::savePreset("Night drive"));

    // Takes a snapshot of every value after the save, so the comparison after loading also covers
    // ids this test never set.
    std::vector<float> saved(effects::kEffectCount);
    for (int id = 0; id < effects::kEffectCount; ++id) saved[id] = effectValues().get(id);

    // Everything different, then load.
    s.effects.pitch = false;
    s.effects.volume = true;
    effects::setReverbAlgorithm(1);
    effects::setEffectEnabled(effects::kDspEcho, false);
    effects::setEffectEnabled(effects::kDspEq, true);
    // Every id from 1 up goes back to its default. A load that skipped a Param key would then show
    // up as a mismatch in the loop below. Id 0 is left out, and no Param0 key is written (see the
    // next test).
    for (int id = 1; id < effects::kEffectCount; ++id) effects::setEffectValue(id, effects::effectParam(id).def);
    effects::setEffectValue(effects::kIdVolume, 0.8f);

    ASSERT_TRUE(effects::loadPreset("Night drive"));
    EXPECT_TRUE(s.effects.pitch);
    EXPECT_FALSE(s.effects.volume);
    EXPECT_EQ(effects::reverbAlgorithm(), 3);
    EXPECT_TRUE(effects::effectEnabled(effects::kDspEcho));
    EXPECT_FALSE(effects::effectEnabled(effects::kDspEq));
    EXPECT_TRUE(effects::effectEnabled(effects::kDspCenterCancel));
    EXPECT_TRUE(effects::effectEnabled(effects::kDspSpatial));
    // The tolerance allows for the text round trip: Param keys hold six decimals, so 0.123 comes
    // back within 1e-5.
    for (int id = 1; id < effects::kEffectCount; ++id) EXPECT_NEAR(effectValues().get(id), saved[id], 1e-5) << id;
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdVolume), 0.8f);
    // Loading also updates the settings mirrors that the player reads (playback pitch and rate,
    // the echo delay), not only the effect values.
    EXPECT_FLOAT_EQ(s.playback.pitch, -3.0f);
    EXPECT_FLOAT_EQ(s.playback.rate, 1.25f);
    EXPECT_FLOAT_EQ(s.dspParams.echoDelay, 450.0f);
}

// Pins the on-disk format. Pitch and Rate are written with four decimals, the algorithm and
// enabled flags as integers, and ParamN with six decimals. Each preset has its own "Preset_"
// section, and the ordered name list lives in Presets as Count plus Name0, Name1 and so on.
TEST_F(Presets, SectionHoldsTheDocumentedKeysAndFormats) {
    effects::setEffectValue(effects::kIdPitch, 2.0f);
    effects::setEffectValue(effects::kIdEchoDelay, 333.0f);
    ASSERT_TRUE(effects::savePreset("Talk"));
    const storage::IniFile f = file();
    EXPECT_EQ(f.get("Preset_Talk", "Pitch"), "2.0000");
    EXPECT_EQ(f.get("Preset_Talk", "Rate"), "1.0000");
    EXPECT_EQ(f.get("Preset_Talk", "ReverbAlgorithm"), "0");
    EXPECT_EQ(f.get("Preset_Talk", "StreamEnabled0"), "1");
    EXPECT_EQ(f.get("Preset_Talk", "StreamEnabled3"), "0");
    EXPECT_EQ(f.get("Preset_Talk", "DSPEnabled0"), "0");
    EXPECT_EQ(f.get("Preset_Talk", "DSPEnabled7"), "0");
    EXPECT_EQ(f.get("Preset_Talk", "Param14"), "333.000000");
    EXPECT_EQ(f.get("Preset_Talk", "Param37"), "0.000000");
    // An absent key reads as false. Param0 is never written.
    EXPECT_FALSE(f.get("Preset_Talk", "Param0"));
    EXPECT_EQ(f.get("Presets", "Count"), "1");
    EXPECT_EQ(f.get("Presets", "Name0"), "Talk");
}

// Saving an existing name rewrites that preset's section in place: Param16 picks up the new echo
// mix of 70, and "A" keeps its first position. "a" becomes a separate third entry because names
// are compared exactly.
TEST_F(Presets, SavingTwiceOverwritesAndKeepsOneEntryInOrder) {
    ASSERT_TRUE(effects::savePreset("A"));
    ASSERT_TRUE(effects::savePreset("B"));
    effects::setEffectValue(effects::kIdEchoMix, 70.0f);
    ASSERT_TRUE(effects::savePreset("A"));
    ASSERT_TRUE(effects::savePreset("a"));  // names are compared exactly
    EXPECT_EQ(effects::listPresets(), (std::vector<std::string>{"A", "B", "a"}));
    EXPECT_EQ(file().get("Preset_A", "Param16"), "70.000000");
}

TEST_F(Presets, NamesAreSanitised) {
    struct Case {
        const char* raw;
        const char* name;
    };
    // Leading and trailing whitespace is trimmed. Brackets, '=', CR and LF each become '_', so
    // "a=b\r\nc" gives "a_b__c". A name made only of whitespace ends up empty.
    for (const Case& c : {Case{"  [Live] set\t", "_Live_ set"}, Case{"a=b\r\nc", "a_b__c"}, Case{" \t ", ""},
                          Case{"plain", "plain"}}) {
        EXPECT_EQ(effects::sanitizePresetName(c.raw), c.name) << c.raw;
    }
    // 127 characters, however many bytes they take.
    EXPECT_EQ(effects::sanitizePresetName(std::string(200, 'x')).size(), 127u);
    // The limit counts characters, not bytes, so no character is cut in half. 130 two-byte
    // characters are cut to 127, which is 254 bytes. With a leading 'x' the result is 1 + 126
    // characters, which is 253 bytes.
    std::string accents;
    for (int i = 0; i < 130; ++i) accents += "\xC3\xA9";  // é
    EXPECT_EQ(effects::sanitizePresetName(accents), accents.substr(0, 2 * 127));
    EXPECT_EQ(effects::sanitizePresetName("x" + accents), "x" + accents.substr(0, 2 * 126));
    // A name that sanitises to empty is refused.
    EXPECT_FALSE(effects::savePreset("   "));
    // The list stores the sanitised name, and loading must use that name.
    ASSERT_TRUE(effects::savePreset("[Club]"));
    EXPECT_EQ(effects::listPresets(), std::vector<std::string>{"_Club_"});
    EXPECT_TRUE(effects::loadPreset("_Club_"));
}

// Simulates an older file. The removed keys are those the assertions tie to the 3D blend and to
// convolution, and those values keep what was set after the save. The echo mix, whose key is
// present, returns to its saved value.
TEST_F(Presets, MissingParametersKeepTheirCurrentValues) {
    ASSERT_TRUE(effects::savePreset("Old"));
    // Edits the settings file on disk through a callback, the way a hand edit or an older program
    // version would leave it.
    ASSERT_TRUE(storage::editSettingsFile([](storage::IniFile& f) {
        f.removeKey("Preset_Old", "Param30");
        f.removeKey("Preset_Old", "DSPEnabled6");
        f.removeKey("Preset_Old", "Tempo");
    }));
    effects::setEffectValue(effects::kId3dBlend, 40.0f);
    effects::setEffectEnabled(effects::kDspConvolution, true);
    effects::setEffectValue(effects::kIdTempo, 30.0f);
    effects::setEffectValue(effects::kIdEchoMix, 90.0f);
    ASSERT_TRUE(effects::loadPreset("Old"));
    EXPECT_FLOAT_EQ(effectValues().get(effects::kId3dBlend), 40.0f);
    EXPECT_TRUE(effects::effectEnabled(effects::kDspConvolution));
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdEchoMix), 30.0f);  // present: back to the saved value
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdTempo), 0.0f);     // Param2 still holds it
}

// The name list can still hold an entry after its section is gone. loadPreset fails for that entry
// and for a name never saved, and in both cases leaves the current values alone (the echo mix
// stays at 55).
TEST_F(Presets, LoadingAnEntryWhoseSectionIsGoneChangesNothing) {
    ASSERT_TRUE(effects::savePreset("Gone"));
    ASSERT_TRUE(storage::editSettingsFile([](storage::IniFile& f) { f.removeSection("Preset_Gone"); }));
    effects::setEffectValue(effects::kIdEchoMix, 55.0f);
    EXPECT_EQ(effects::listPresets(), std::vector<std::string>{"Gone"});
    EXPECT_FALSE(effects::loadPreset("Gone"));
    EXPECT_FALSE(effects::loadPreset("Never saved"));
    EXPECT_FLOAT_EQ(effectValues().get(effects::kIdEchoMix), 55.0f);
}

// The hand edit leaves a duplicate "Two" at Name3 and an empty Name4. Deleting removes every
// matching entry and renumbers the rest, so Count becomes 2 and Name2 to Name4 disappear. A second
// delete finds nothing and returns false.
TEST_F(Presets, DeleteRemovesTheSectionAndEveryEntry) {
    for (const char* name : {"One", "Two", "Three"}) ASSERT_TRUE(effects::savePreset(name));
    ASSERT_TRUE(storage::editSettingsFile([](storage::IniFile& f) {
        f.setInt("Presets", "Count", 5);
        f.set("Presets", "Name3", "Two");  // a duplicate made by hand
        f.set("Presets", "Name4", "");
    }));
    EXPECT_TRUE(effects::deletePreset("Two"));
    EXPECT_EQ(effects::listPresets(), (std::vector<std::string>{"One", "Three"}));
    const storage::IniFile f = file();
    EXPECT_FALSE(f.hasSection("Preset_Two"));
    EXPECT_EQ(f.get("Presets", "Count"), "2");
    EXPECT_FALSE(f.get("Presets", "Name2"));
    EXPECT_FALSE(f.get("Presets", "Name4"));
    EXPECT_FALSE(effects::deletePreset("Two"));
}

// Saving and deleting a preset leave unrelated sections exactly as they were written.
TEST_F(Presets, OtherSettingsInTheFileStayAsTheyWere) {
    ASSERT_TRUE(storage::editSettingsFile([](storage::IniFile& f) {
        f.set("Playback", "Volume", "55");
        f.set("Hotkeys", "Count", "0");
    }));
    ASSERT_TRUE(effects::savePreset("X"));
    ASSERT_TRUE(effects::deletePreset("X"));
    const storage::IniFile f = file();
    EXPECT_EQ(f.get("Playback", "Volume"), "55");
    EXPECT_EQ(f.get("Hotkeys", "Count"), "0");
}

TEST_F(Presets, WithNoFileThereAreNoPresets) {
    EXPECT_TRUE(effects::listPresets().empty());
    EXPECT_FALSE(effects::loadPreset("Any"));
}

}  // namespace
