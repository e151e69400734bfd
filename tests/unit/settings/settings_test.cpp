/*
 * Tests the settings layer in two parts. One part covers readSettings and readEffectSettings,
 * which turn a parsed IniFile into a Settings record while clamping or resetting bad values, and
 * writeSettings, which turns a record back into strings. The other part covers the file-level
 * calls that work on the single file located through paths: loadSettings, loadEffectSettings,
 * saveSettings and editSettingsFile. The table tests call the parse functions directly, with no
 * file involved. The file tests rely on the fixture's portable folder. Until loadEffectSettings
 * runs, a save leaves the effect sections as they are on disk. A file that was unusable at start
 * blocks every write for the rest of the session.
 */
#include "settings_fixture.h"

#include "storage/ini_file.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using storage::IniFile;
using storage::Settings;

namespace {

// ---- Load validation ----

struct LoadCase {
    // Row label passed to SCOPED_TRACE.
    const char* name;
    const char* file;
    // Returns the field under test as a double, so one table can hold float, int and bool fields,
    // all compared with a tolerance of 1e-6.
    std::function<double(const Settings&)> field;
    double expected;
};

// Volume is held as a fraction. A file value of 40 reads as 0.4, and 250 with AllowAmplify reads
// as 2.5.
double volume(const Settings& s) { return s.playback.volume; }

// Volume caps at 1.0 without AllowAmplify and at 4.0 with it, so 900 becomes 4.0. The two
// AllowAmplify rows show the cap depends on the flag, whichever line comes first. VolumeStep is
// read in percent: 50 caps at 0.25, and 0 rises to 0.01. Some fields are reset to 0 when out of
// range (RepeatMode=3), while others are clamped (ReverbAlgorithm=7 becomes 3). CurrentSeek and
// CurrentEffect are checked against their enable flags, which are read first. Bitrate and
// RememberPosMinutes pass through unchecked.
const LoadCase kLoadCases[] = {
    // Out-of-range values repaired.
    {"volume above 100 % without amplify", "[Playback]\nVolume=250\n", volume, 1.0},
    {"volume above 100 % with amplify", "[Playback]\nAllowAmplify=1\nVolume=250\n", volume, 2.5},
    {"amplify is read before volume whatever the file order", "[Playback]\nVolume=250\nAllowAmplify=1\n", volume, 2.5},
    {"volume above 400 %", "[Playback]\nAllowAmplify=1\nVolume=900\n", volume, 4.0},
    {"negative volume", "[Playback]\nVolume=-5\n", volume, 0.0},
    {"volume step 0", "[Playback]\nVolumeStep=0\n", [](const Settings& s) { return s.playback.volumeStep; }, 0.01},
    {"volume step 50", "[Playback]\nVolumeStep=50\n", [](const Settings& s) { return s.playback.volumeStep; }, 0.25},
    {"negative rewind", "[Playback]\nRewindOnPauseMs=-10\n", [](const Settings& s) { return s.playback.rewindOnPauseMs; }, 0},
    {"pitch clamped", "[Playback]\nPitch=20\n", [](const Settings& s) { return s.playback.pitch; }, 12},
    {"tempo clamped", "[Playback]\nTempo=-100\n", [](const Settings& s) { return s.playback.tempo; }, -75},
    {"rate clamped", "[Playback]\nRate=0.1\n", [](const Settings& s) { return s.playback.rate; }, 0.25},
    {"rate garbage reads 0, then clamped", "[Playback]\nRate=fast\n", [](const Settings& s) { return s.playback.rate; }, 0.25},
    {"repeat mode reset, not clamped", "[Playback]\nRepeatMode=3\n", [](const Settings& s) { return s.playback.repeatMode; }, 0},
    {"tempo algorithm reset", "[Advanced]\nTempoAlgorithm=5\n", [](const Settings& s) { return s.advanced.tempoAlgorithm; }, 0},
    {"reverb algorithm clamped", "[Effects]\nReverbAlgorithm=7\n", [](const Settings& s) { return s.effects.reverbAlgorithm; }, 3},
    {"rate step mode reset", "[Effects]\nRateStepMode=2\n", [](const Settings& s) { return s.effects.rateStepMode; }, 0},
    {"buffer size low", "[Advanced]\nBufferSize=50\n", [](const Settings& s) { return s.advanced.bufferSize; }, 100},
    {"buffer size high", "[Advanced]\nBufferSize=9999\n", [](const Settings& s) { return s.advanced.bufferSize; }, 5000},
    {"update period", "[Advanced]\nUpdatePeriod=1\n", [](const Settings& s) { return s.advanced.updatePeriod; }, 5},
    {"AA filter length", "[SoundTouch]\nAAFilterLength=4\n", [](const Settings& s) { return s.soundTouch.aaFilterLength; }, 8},
    {"sequence", "[SoundTouch]\nSequenceMs=900\n", [](const Settings& s) { return s.soundTouch.sequenceMs; }, 200},
    {"interpolation", "[SoundTouch]\nAlgorithm=-1\n", [](const Settings& s) { return s.soundTouch.algorithm; }, 0},
    {"signalsmith preset", "[Signalsmith]\nPreset=5\n", [](const Settings& s) { return s.signalsmith.preset; }, 1},
    {"tonality limit", "[Signalsmith]\nTonalityLimit=30000\n", [](const Settings& s) { return s.signalsmith.tonalityLimit; }, 20000},
    {"max voices", "[MIDI]\nMaxVoices=0\n", [](const Settings& s) { return s.midi.maxVoices; }, 1},
    {"recording format", "[Recording]\nFormat=9\n", [](const Settings& s) { return s.recording.format; }, 3},
    {"bitrate not validated", "[Recording]\nBitrate=-3\n", [](const Settings& s) { return s.recording.bitrate; }, -3},
    {"remember minutes not validated", "[Playback]\nRememberPosMinutes=-2\n", [](const Settings& s) { return s.playback.rememberPosMinutes; }, -2},

    // Dependent keys: the seek unit after the twelve flags.
    {"current seek 12 (chapter) with chapter seek on", "[Movement]\nChapterSeek=1\nSeek1m=1\nSeek5s=0\nCurrentSeek=12\n",
     [](const Settings& s) { return s.movement.currentSeek; }, 4},
    {"current seek naming a disabled row", "[Movement]\nCurrentSeek=2\nSeek10s=0\nSeek30s=1\n",
     [](const Settings& s) { return s.movement.currentSeek; }, 1},
    {"current seek with no enabled row", "[Movement]\nCurrentSeek=0\nSeek5s=0\n",
     [](const Settings& s) { return s.movement.currentSeek; }, 1},
    {"current seek enabled row kept", "[Movement]\nCurrentSeek=11\nSeek10t=1\n",
     [](const Settings& s) { return s.movement.currentSeek; }, 11},
    // Dependent keys: the effect after the four stream-effect flags.
    {"current effect naming an effect not in the cycle", "[Effects]\nCurrentEffect=2\nTempo=0\nVolume=0\nPitch=1\n",
     [](const Settings& s) { return s.effects.currentEffect; }, 1},
    {"current effect with no effect in the cycle", "[Effects]\nCurrentEffect=3\nVolume=0\n",
     [](const Settings& s) { return s.effects.currentEffect; }, 0},
    {"current effect out of range", "[Effects]\nCurrentEffect=9\nRate=1\n",
     [](const Settings& s) { return s.effects.currentEffect; }, 0},
    {"current effect in the cycle kept", "[Effects]\nCurrentEffect=3\nRate=1\n",
     [](const Settings& s) { return s.effects.currentEffect; }, 3},

    // Reading rules as they reach the record.
    {"leading number", "[Advanced]\nBufferSize=1200ms\n", [](const Settings& s) { return s.advanced.bufferSize; }, 1200},
    {"integer garbage reads 0 (then clamped)", "[Advanced]\nBufferSize=lots\n", [](const Settings& s) { return s.advanced.bufferSize; }, 100},
    {"names ignore case", "[PLAYBACK]\nvolume=40\n", volume, 0.4},
    {"bool: any non-zero is on", "[Playback]\nShuffle=2\n", [](const Settings& s) { return s.playback.shuffle; }, 1},
    {"bool: text is off", "[Playback]\nBringToFront=yes\n", [](const Settings& s) { return s.playback.bringToFront; }, 0},
    {"EQ frequency unvalidated", "[Advanced]\nEQBassFreq=-3.5\n", [](const Settings& s) { return s.advanced.eqBassFreq; }, -3.5},
};

// A fresh default record for each row keeps a value from one row out of the next.
TEST_F(SettingsTest, LoadValidationTable) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        Settings s;
        storage::readSettings(IniFile::parse(c.file), s);
        EXPECT_NEAR(c.field(s), c.expected, 1e-6);
    }
}

// The inputs are an empty file, unreadable bytes, a header cut short, and a header with no keys.
// Each must produce exactly the defaults.
TEST_F(SettingsTest, MissingOrGarbageFileGivesDefaults) {
    const char* files[] = {"", "\x01\xff\xfe garbage\n\n[[[", "[Playb", "[Playback]\n"};
    for (const char* text : files) {
        Settings s;
        s.playback.volume = 0.3f;  // to see it overwritten
        storage::readSettings(IniFile::parse(text), s);
        storage::readEffectSettings(IniFile::parse(text), s);
        // The whole record is compared, so every field missing from the file must be set to its
        // default.
        EXPECT_EQ(s, Settings{});
    }
}

// The language is cut to seven characters, so "francais" becomes "francai". DeviceName is cut to
// 255 characters, while the 1001-character SoundFont path is kept whole.
TEST_F(SettingsTest, StringCaps) {
    Settings s;
    storage::readSettings(IniFile::parse("[General]\nLanguage=francais\n[Playback]\nDeviceName=" + std::string(300, 'd') +
                                         "\n[MIDI]\nSoundFont=/" + std::string(1000, 's') + "\n"),
                          s);
    EXPECT_EQ(s.general.language, "francai");
    EXPECT_EQ(s.playback.deviceName.size(), 255u);
    EXPECT_EQ(s.midi.soundFont.size(), 1001u);  // paths are not cut at the Windows 260
}

// readEffectSettings fills DSPEffects, DSPParams and RecentFiles. An empty value keeps the
// default, and text that is not a number reads as 0.
TEST_F(SettingsTest, EffectHalf) {
    Settings s;
    storage::readEffectSettings(IniFile::parse("[DSPEffects]\nEcho=1\nReverb=1\nConvolutionIR=C:\\ir\\hall.wav\n"
                                               "[DSPParams]\nEchoDelay=450.5\nReverbMix=\nCompRatio=oops\n"
                                               "[RecentFiles]\nFile0=/a.mp3\nFile1=\nFile2=/c.mp3\nFile10=/ignored\n"),
                                s);
    EXPECT_TRUE(s.dspEffects.echo);
    EXPECT_TRUE(s.dspEffects.byGroup(0));
    EXPECT_FALSE(s.dspEffects.byGroup(7));
    EXPECT_EQ(s.dspEffects.convolutionIR, "C:\\ir\\hall.wav");
    EXPECT_FLOAT_EQ(s.dspParams.byId(14), 450.5f);  // EchoDelay
    EXPECT_FLOAT_EQ(s.dspParams.reverbMix, 30.0f);  // empty keeps the default
    EXPECT_FLOAT_EQ(s.dspParams.compRatio, 0.0f);   // garbage reads 0; the effect clamps it
    EXPECT_FLOAT_EQ(s.dspParams.byId(37), 0.0f);
    EXPECT_FLOAT_EQ(s.dspParams.byId(8), 0.5f);
    // The empty File1 is dropped and File10 is not read, leaving two entries.
    EXPECT_EQ(s.recentFiles, (std::vector<std::string>{"/a.mp3", "/c.mp3"}));
}

// ---- Written forms ----

TEST_F(SettingsTest, WrittenForms) {
    // Expected written forms: volume 2.504 is written as the percent "250", step 0.05 as "5",
    // pitch -3 as "-3.0", tempo 12.25 as "12.2", and rate 1.255 as "1.25".
    Settings s;
    s.playback.allowAmplify = true;
    s.playback.volume = 2.504f;
    s.playback.volumeStep = 0.05f;
    s.playback.pitch = -3.0f;
    s.playback.tempo = 12.25f;
    s.playback.rate = 1.255f;
    s.effects.reverbAlgorithm = 2;
    s.dspEffects.reverb = false;  // written from the reverb algorithm
    s.dspParams.dx8ReverbHFRatio = 0.25f;
    s.general.language = "de";
    s.youTube.ytdlpPath = "/usr/bin/yt-dlp";
    s.recentFiles = {"/x.mp3", "/y.mp3"};
    // The old File0 and File5 must not survive the write.
    IniFile f = IniFile::parse("[RecentFiles]\nFile0=/old0\nFile5=/old5\n");
    storage::writeSettings(s, f, true);

    // Default values such as Shuffle, DeviceName and EQBassFreq are written as well. "de" is
    // written as "en", as the language test below shows for codes it does not accept.
    const std::pair<const char*, const char*> expected[] = {
        {"Playback/Volume", "250"},       {"Playback/VolumeStep", "5"},    {"Playback/Pitch", "-3.0"},
        {"Playback/Tempo", "12.2"},       {"Playback/Rate", "1.25"},       {"Playback/AllowAmplify", "1"},
        {"Playback/Shuffle", "0"},        {"Playback/DeviceName", ""},     {"Advanced/EQBassFreq", "50.0"},
        {"Advanced/EQTrebleFreq", "12000.0"}, {"SoundTouch/AAFilterLength", "32"}, {"SoundTouch/OverlapMs", "8"},
        {"DSPEffects/Reverb", "1"},       {"DSPParams/ReverbMix", "30.00"}, {"DSPParams/DX8ReverbHFRatio", "0.250"},
        {"DSPParams/I3DL2DecayTime", "1.49"}, {"General/Language", "en"}, {"YouTube/YtdlpPath", "/usr/bin/yt-dlp"},
        {"Recording/Template", "%Y-%m-%d_%H-%M-%S"}, {"Video/VideoOutput", "gpu"}, {"Movement/Seek5s", "1"},
        {"RecentFiles/File0", "/x.mp3"},  {"RecentFiles/File1", "/y.mp3"},
    };
    for (const auto& [where, value] : expected) {
        SCOPED_TRACE(where);
        const std::string w = where;
        // Splits "Section/Key" at the first slash.
        const std::string section = w.substr(0, w.find('/')), key = w.substr(w.find('/') + 1);
        EXPECT_EQ(f.get(section, key), value);
    }
    EXPECT_FALSE(f.hasKey("RecentFiles", "File5"));  // the section is emptied first
    // writeSettings writes neither ApiKey nor YtdlpVersion. The edit test at the end relies on
    // this, because it needs saveSettings to leave the version key alone.
    EXPECT_FALSE(f.hasKey("YouTube", "ApiKey"));
    EXPECT_FALSE(f.hasKey("YouTube", "YtdlpVersion"));
}

// The code is matched case-sensitively, so "FR" is written as "en". An empty code stays empty.
TEST_F(SettingsTest, LanguageWrittenAsCode) {
    const std::pair<const char*, const char*> cases[] = {{"fr", "fr"}, {"en", "en"}, {"FR", "en"}, {"", ""}};
    for (const auto& [held, written] : cases) {
        Settings s;
        s.general.language = held;
        IniFile f;
        storage::writeSettings(s, f, false);
        EXPECT_EQ(f.get("General", "Language"), written) << held;
    }
}

// Every group is set to values away from the defaults. The record is written, serialized, parsed
// again and read through both halves, and must then compare equal. Equality also shows that none
// of these values gets clamped or reset on reading.
TEST_F(SettingsTest, EveryFieldSurvivesWriteAndRead) {
    Settings s;
    s.playback = {"Speakers \"USB\"", 250, true, true, 30, false, false, true, true, 0.1f, false, 3.5f, -4.5f, 33.3f,
                  0.75f, true, false, 2, false, false, true};
    s.advanced = {2000, 50, 2, true, true, 60.5f, 900.0f, 9000.0f};
    s.soundTouch = {false, 64, true, 0, 0, 20, true, 2};
    s.speedy.nonlinearSpeedup = false;
    s.signalsmith = {1, 8000};
    s.effects = {3, false, true, true, false, 2, 1};
    s.midi = {"/usr/share/sounds/sf2/TimGM6mb.sf2", 256, true};
    s.youTube.videoMode = true;
    s.downloads = {"/home/u/Podcasts", true};
    s.recording = {"C:\\Rec", "rec_%H", 3, 320};
    s.speech = {true, false, false};
    // Rows 0, 3, 6 and 9 are on, so currentSeek 9 names an enabled row and is kept.
    for (int i = 0; i < 12; ++i) s.movement.seekUnit(i) = i % 3 == 0;
    s.movement.chapterSeek = false;
    s.movement.currentSeek = 9;
    s.video = {false, "x11"};
    s.general.language = "fr";
    for (int n = 0; n < 8; ++n) s.dspEffects.byGroup(n) = n % 2 == 1;
    s.dspEffects.reverb = true;  // matches reverbAlgorithm 3
    s.dspEffects.convolutionIR = "/ir/room.wav";
    // Each id gets its own value, id + 0.25, so a swapped or missing key would show up as a
    // mismatch.
    for (int id = Settings::DspParams::kFirstId; id <= Settings::DspParams::kLastId; ++id)
        s.dspParams.byId(id) = static_cast<float>(id) + 0.25f;
    s.recentFiles = {"/1.mp3", "/2 two.flac", "C:\\3.ogg"};

    IniFile f;
    storage::writeSettings(s, f, true);
    Settings back;
    // Going through serialize and parse tests the text form itself, not only the in-memory
    // IniFile.
    const IniFile reread = IniFile::parse(f.serialize());
    storage::readSettings(reread, back);
    storage::readEffectSettings(reread, back);
    EXPECT_EQ(back, s);
}

// ---- The file ----

TEST_F(SettingsTest, LoadLocatesFileAndCreatesNothing) {
    // With no file present, loadSettings records the portable path and uses defaults, but does not
    // create the file.
    storage::loadSettings();
    EXPECT_EQ(storage::settings().filePath, iniPath());
    EXPECT_EQ(storage::settings().playback, Settings{}.playback);
    EXPECT_FALSE(fs::exists(iniPath()));
}

// Saving rewrites only its own keys in the existing file. Foreign sections and the unknown
// Playback key stay, and Volume=40 is written back as "40".
TEST_F(SettingsTest, SaveKeepsUnknownAndForeignSections) {
    writeIni(
        "[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=3,65,2\n"
        "[Presets]\nCount=1\nName0=Hall\n"
        "[Preset_Hall]\nPitch=1.0000\nParam4=55.000000\n"
        "[Playback]\nVolume=40\nFromTheFuture=yes\n"
        "[Whatever]\nx=1\n");
    storage::loadSettings();
    storage::settings().playback.shuffle = true;
    ASSERT_TRUE(storage::saveSettings());
    const IniFile f = IniFile::load(iniPath());
    EXPECT_EQ(f.get("Hotkeys", "Hotkey0"), "3,65,2");
    EXPECT_EQ(f.get("Hotkeys", "Enabled"), "0");
    EXPECT_EQ(f.get("Presets", "Name0"), "Hall");
    EXPECT_EQ(f.get("Preset_Hall", "Param4"), "55.000000");
    EXPECT_EQ(f.get("Playback", "FromTheFuture"), "yes");
    EXPECT_EQ(f.get("Whatever", "x"), "1");
    EXPECT_EQ(f.get("Playback", "Volume"), "40");
    EXPECT_EQ(f.get("Playback", "Shuffle"), "1");
}

TEST_F(SettingsTest, EffectHalfWrittenOnlyOnceLoaded) {
    writeIni("[DSPParams]\nReverbMix=77.00\n[RecentFiles]\nFile0=/keep.mp3\n[Effects]\nReverbAlgorithm=1\n"
             "[DSPEffects]\nEcho=1\n");
    storage::loadSettings();
    ASSERT_TRUE(storage::saveSettings());  // before the window loaded the effect half
    EXPECT_EQ(IniFile::load(iniPath()).get("DSPParams", "ReverbMix"), "77.00");
    EXPECT_EQ(IniFile::load(iniPath()).get("RecentFiles", "File0"), "/keep.mp3");

    storage::loadEffectSettings();
    EXPECT_FLOAT_EQ(storage::settings().dspParams.reverbMix, 77.0f);
    EXPECT_TRUE(storage::settings().dspEffects.echo);
    storage::settings().dspParams.reverbMix = 12.0f;
    storage::settings().recentFiles.insert(storage::settings().recentFiles.begin(), "/new.mp3");
    ASSERT_TRUE(storage::saveSettings());
    const IniFile f = IniFile::load(iniPath());
    EXPECT_EQ(f.get("DSPParams", "ReverbMix"), "12.00");
    EXPECT_EQ(f.get("RecentFiles", "File0"), "/new.mp3");
    EXPECT_EQ(f.get("RecentFiles", "File1"), "/keep.mp3");
}

// Volume 250 without amplify becomes 1.0 and is written as "100". Step 0 becomes 0.01 and is
// written as "1". TempoAlgorithm 5 is reset to 0.
TEST_F(SettingsTest, RepairedValuesAreWrittenBackRepaired) {
    writeIni("[Playback]\nVolume=250\nVolumeStep=0\n[Advanced]\nTempoAlgorithm=5\n");
    storage::loadSettings();
    ASSERT_TRUE(storage::saveSettings());
    const IniFile f = IniFile::load(iniPath());
    EXPECT_EQ(f.get("Playback", "Volume"), "100");
    EXPECT_EQ(f.get("Playback", "VolumeStep"), "1");
    EXPECT_EQ(f.get("Advanced", "TempoAlgorithm"), "0");
}

// The last line "Vol" has no '=' and is ignored, so volume keeps its default of 1.0.
TEST_F(SettingsTest, TruncatedFileLoadsWhatIsThere) {
    writeIni("[Playback]\nShuffle=1\nRepeatMode=2\nVol");
    storage::loadSettings();
    EXPECT_TRUE(storage::settings().playback.shuffle);
    EXPECT_EQ(storage::settings().playback.repeatMode, 2);
    EXPECT_FLOAT_EQ(storage::settings().playback.volume, 1.0f);
}

// A file that exists but cannot be used at start holds the user's values: defaults are used,
// and nothing writes the file for the rest of the session, also once it has become readable
// (permissions fixed, the disk back) - saving then would replace the user's values with the
// defaults.
TEST_F(SettingsTest, FileUnusableAtStartIsNeverReplacedInThatSession) {
    // make creates the unusable state for one case.
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // The explicit length is needed because the literal contains NUL bytes, and building from a
    // plain char pointer would stop at the first one.
    const std::string wide("\xFF\xFE[\0P\0]\0\n\0", 10);
    // In the first case, iniPath itself becomes a folder, with a child folder inside it.
    const Case cases[] = {
        {"a folder where the file should be", [&] { fs::create_directories(iniPath() + "/keep"); }},
        {"UTF-16 text", [&] { writeIni(wide); }},
    };
    // The user's file that is put in place later. It must still match byte for byte at the end.
    const std::string users = "[Playback]\nVolume=40\nRememberPosMinutes=5\n[Recording]\nPath=/home/me/rec\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the path and resets the settings, so each case starts from nothing left by the
        // previous case.
        fs::remove_all(iniPath());
        storage::resetSettingsForTests();
        c.make();
        storage::loadSettings();
        EXPECT_EQ(storage::settings().playback, Settings{}.playback);
        EXPECT_FALSE(storage::unusableSettingsReason().empty());

        // The file is now readable, yet every write call returns false, restore returns nothing,
        // and the file stays as it was.
        fs::remove_all(iniPath());
        writeIni(users);  // readable again
        storage::loadEffectSettings();
        EXPECT_FALSE(storage::saveSettings());
        EXPECT_FALSE(storage::savePlaybackState({"/a"}, 0, 1.0));
        EXPECT_FALSE(storage::editSettingsFile([](IniFile& f) { f.set("Presets", "Count", "1"); }));
        EXPECT_FALSE(storage::restorePlaybackState());
        EXPECT_EQ(readIni(), users);
    }
    // The next start reads it again.
    storage::loadSettings();
    // A fresh loadSettings clears the reason, reads Volume=40 as 0.4, and allows saving again.
    EXPECT_TRUE(storage::unusableSettingsReason().empty());
    EXPECT_FLOAT_EQ(storage::settings().playback.volume, 0.4f);
    EXPECT_TRUE(storage::saveSettings());
}

// The portable folder setting points at a regular file. Loading gives defaults, saving fails, and
// the file's contents are left untouched.
TEST_F(SettingsTest, FolderThatIsAFileFailsQuietly) {
    const std::string notAFolder = dir.write("settings-here", "a file, not a folder");
    ::setenv("VIREON_PORTABLE_DIR", notAFolder.c_str(), 1);
    paths::resetForTests();
    storage::loadSettings();
    EXPECT_EQ(storage::settings().playback, Settings{}.playback);
    EXPECT_FALSE(storage::saveSettings());
    EXPECT_EQ(testsupport::readFile(notAFolder), "a file, not a folder");
}

// Portable mode (and the tests' portable folder) touches no per-user XDG folder.
TEST_F(SettingsTest, PortableModeCreatesNoXdgFolder) {
    // HOME and all four XDG variables point under a home folder that does not exist. After
    // loading, saving and restoring, that folder must still not exist.
    const std::string home = dir.file("home");
    ::setenv("HOME", home.c_str(), 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::setenv(var, (home + "/" + var).c_str(), 1);
    const std::string portable = dir.file("portable");
    fs::create_directories(portable);
    ::setenv("VIREON_PORTABLE_DIR", portable.c_str(), 1);
    paths::resetForTests();

    storage::loadSettings();
    storage::loadEffectSettings();
    storage::settings().playback.rememberState = true;
    ASSERT_TRUE(storage::saveSettings());
    ASSERT_TRUE(storage::savePlaybackState({"/a.mp3"}, 0, 2.0));
    ASSERT_TRUE(storage::restorePlaybackState());

    EXPECT_TRUE(fs::exists(portable + "/Vireon.ini"));
    EXPECT_FALSE(fs::exists(home));
}

// Installed mode: the file goes to the per-user config folder, which is created.
TEST_F(SettingsTest, InstalledModeUsesConfigFolder) {
    // A marker file named installed.txt beside the executable selects installed mode. The ASSERT
    // guards against a stale marker from an earlier run.
    const std::string marker = paths::executableDir() + "/installed.txt";
    ASSERT_FALSE(fs::exists(marker));
    testsupport::TempDir cfg;
    ::setenv("XDG_CONFIG_HOME", (cfg.path() + "/config").c_str(), 1);
    ::unsetenv("VIREON_PORTABLE_DIR");
    { std::ofstream(marker) << ""; }
    paths::resetForTests();
    storage::loadSettings();
    // The marker is gone before saving, yet the save still goes to the config path found at load.
    fs::remove(marker);
    // The path comes from XDG_CONFIG_HOME plus Vireon/Vireon.ini. Loading creates the folder.
    EXPECT_EQ(storage::settings().filePath, cfg.path() + "/config/Vireon/Vireon.ini");
    EXPECT_TRUE(fs::is_directory(cfg.path() + "/config/Vireon"));
    EXPECT_TRUE(storage::saveSettings());
    EXPECT_TRUE(fs::exists(storage::settings().filePath));
}

// Another feature adds a key through editSettingsFile. saveSettings keeps that key, because it
// does not write it, and the next loadSettings reads it into youTube.ytdlpVersion.
TEST_F(SettingsTest, EditSettingsFileForOtherFeatures) {
    writeIni("[Playback]\nVolume=40\n");
    storage::loadSettings();
    ASSERT_TRUE(storage::editSettingsFile([](IniFile& f) { f.set("YouTube", "YtdlpVersion", "2024.01.01"); }));
    ASSERT_TRUE(storage::saveSettings());  // leaves the updater's key alone
    EXPECT_EQ(IniFile::load(iniPath()).get("YouTube", "YtdlpVersion"), "2024.01.01");
    storage::loadSettings();
    EXPECT_EQ(storage::settings().youTube.ytdlpVersion, "2024.01.01");
}

}  // namespace
