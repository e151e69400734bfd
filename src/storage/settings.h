// The user settings (Vireon.ini) and the in-memory record that holds them.
//
// The record has one nested struct per INI section, named after the section in camelCase, and
// one field per key, named after the key in camelCase (section [Playback] key "RewindOnPauseMs"
// is settings().playback.rewindOnPauseMs). Where other code walks a group of keys by number
// (the seek units, the stream and DSP effect flags, the DSP parameters) the struct also offers
// an accessor by that number. Member initialisers take the defaults from setting_keys.h, the one
// table of keys and defaults.
//
// Values hold what the program uses, after load validation: `Volume` and `VolumeStep` are
// stored in the file as percent and held here as factors (1.0 = 100 %).
//
// Who reads and writes what:
//  - loadSettings(): locates the file (fixing settings().filePath for the run) and reads every
//    section except the effect half ([DSPEffects], [DSPParams], [RecentFiles]) and the
//    sections owned by other features ([State], [Playlist], [Hotkeys], [Presets],
//    [Preset_<name>]).
//  - loadEffectSettings(): reads the effect half into the record; the effects code then applies
//    the values.
//  - saveSettings(): writes every key of the record in one pass. The file is read again first
//    and only our keys are replaced, so unknown sections and keys, the hotkeys and the presets
//    stay as they are. The effect half is written only after loadEffectSettings() has run,
//    so an early save never overwrites saved effect values with defaults.
//  - savePlaybackState()/restorePlaybackState(): the queue and position ([State], [Playlist]).
//  - editSettingsFile(): read-modify-write of the file for the features that own sections of
//    their own (hotkeys, presets, the yt-dlp updater's `YtdlpVersion`), from any thread.
//
// `ApiKey` is a credential: it lives in the desktop's Secret Service and never in the file
// (see secret_store.h). A plain value found in the file is used and moved to the Secret
// Service at the next save (then removed from the file). Without a Secret Service the key
// works for the session only: we write none, a plain line the user wrote for the key in use
// is left as it is (removing it would lose the key), and one for another key is removed.
#pragma once

#include "storage/setting_keys.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace storage {

class IniFile;

struct Settings {
    // Where the file lives; fixed by loadSettings() for the rest of the run.
    std::string filePath;

    struct Playback {
        std::string deviceName = keys::playback::kDeviceName.def;  // output device by name, empty = default
        int rewindOnPauseMs = keys::playback::kRewindOnPauseMs.def;
        bool allowAmplify = keys::playback::kAllowAmplify.def;  // volume may go up to 4.0
        bool rememberState = keys::playback::kRememberState.def;  // save and restore queue and position
        int rememberPosMinutes = keys::playback::kRememberPosMinutes.def;  // 0 = off
        bool bringToFront = keys::playback::kBringToFront.def;
        bool minimizeToTray = keys::playback::kMinimizeToTray.def;
        bool loadFolder = keys::playback::kLoadFolder.def;
        bool registerFileTypes = keys::playback::kRegisterFileTypes.def;
        float volumeStep = keys::playback::kVolumeStep.factor();  // factor
        bool showTitleInWindow = keys::playback::kShowTitleInWindow.def;
        float volume = keys::playback::kVolume.factor();  // factor
        float pitch = keys::playback::kPitch.def;         // semitones
        float tempo = keys::playback::kTempo.def;         // percent
        float rate = keys::playback::kRate.def;           // factor
        bool shuffle = keys::playback::kShuffle.def;
        bool autoAdvance = keys::playback::kAutoAdvance.def;
        int repeatMode = keys::playback::kRepeatMode.def;  // 0 off, 1 track, 2 all
        bool playlistFollow = keys::playback::kPlaylistFollow.def;
        bool checkForUpdates = keys::playback::kCheckForUpdates.def;
        bool allowMultipleInstances = keys::playback::kAllowMultipleInstances.def;

        friend bool operator==(const Playback&, const Playback&) = default;
    } playback;

    struct Advanced {
        int bufferSize = keys::advanced::kBufferSize.def;      // ms
        int updatePeriod = keys::advanced::kUpdatePeriod.def;  // ms
        int tempoAlgorithm = keys::advanced::kTempoAlgorithm.def;  // 0 SoundTouch, 1 Speedy, 2 Signalsmith
        bool legacyVolume = keys::advanced::kLegacyVolume.def;
        bool disableBatchDelay = keys::advanced::kDisableBatchDelay.def;
        float eqBassFreq = keys::advanced::kEqBassFreq.def;      // Hz
        float eqMidFreq = keys::advanced::kEqMidFreq.def;        // Hz
        float eqTrebleFreq = keys::advanced::kEqTrebleFreq.def;  // Hz

        friend bool operator==(const Advanced&, const Advanced&) = default;
    } advanced;

    struct SoundTouch {
        bool antiAliasFilter = keys::soundTouch::kAntiAliasFilter.def;
        int aaFilterLength = keys::soundTouch::kAAFilterLength.def;  // taps
        bool quickAlgorithm = keys::soundTouch::kQuickAlgorithm.def;
        int sequenceMs = keys::soundTouch::kSequenceMs.def;      // 0 = automatic
        int seekWindowMs = keys::soundTouch::kSeekWindowMs.def;  // 0 = automatic
        int overlapMs = keys::soundTouch::kOverlapMs.def;
        bool preventClick = keys::soundTouch::kPreventClick.def;  // shown in Options only
        int algorithm = keys::soundTouch::kAlgorithm.def;  // shown in Options only: 0 Linear, 1 Cubic, 2 Shannon

        friend bool operator==(const SoundTouch&, const SoundTouch&) = default;
    } soundTouch;

    struct Speedy {
        bool nonlinearSpeedup = keys::speedy::kNonlinearSpeedup.def;

        friend bool operator==(const Speedy&, const Speedy&) = default;
    } speedy;

    struct Signalsmith {
        int preset = keys::signalsmith::kPreset.def;  // 0 default (higher quality), 1 cheaper
        int tonalityLimit = keys::signalsmith::kTonalityLimit.def;  // Hz, 0 = automatic

        friend bool operator==(const Signalsmith&, const Signalsmith&) = default;
    } signalsmith;

    // [Effects]: the stream effects in the effect cycle and the reverb kind.
    struct Effects {
        int reverbAlgorithm = keys::effects::kReverbAlgorithm.def;  // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2
        bool volume = keys::effects::kStreamEffects[0].def;  // stream effect 0 in the cycle
        bool pitch = keys::effects::kStreamEffects[1].def;   // 1
        bool tempo = keys::effects::kStreamEffects[2].def;   // 2
        bool rate = keys::effects::kStreamEffects[3].def;    // 3
        int currentEffect = keys::effects::kCurrentEffect.def;  // 0 .. 3, always one in the cycle when any is
        int rateStepMode = keys::effects::kRateStepMode.def;    // 0 steps of 0.01x, 1 semitone steps

        // Stream effect flag by number: 0 Volume, 1 Pitch, 2 Tempo, 3 Rate.
        bool& streamEnabled(int n);
        bool streamEnabled(int n) const;

        friend bool operator==(const Effects&, const Effects&) = default;
    } effects;

    struct Midi {
        std::string soundFont = keys::midi::kSoundFont.def;
        int maxVoices = keys::midi::kMaxVoices.def;
        bool sincInterp = keys::midi::kSincInterp.def;

        friend bool operator==(const Midi&, const Midi&) = default;
    } midi;

    struct YouTube {
        // The yt-dlp path found at start. Written on every save, never read from the file: the
        // code that finds the tool sets this field after loadSettings().
        std::string ytdlpPath;
        std::string apiKey;              // in memory only: read it through youTubeApiKey()
        bool videoMode = keys::youTube::kVideoMode.def;
        // Release tag of the self-updated yt-dlp. Read at load; the updater writes the key to
        // the file itself (editSettingsFile), so saveSettings() leaves the key as it is.
        std::string ytdlpVersion;
        bool ytdlpAutoUpdate = keys::youTube::kYtdlpAutoUpdate.def;

        friend bool operator==(const YouTube&, const YouTube&) = default;
    } youTube;

    struct Downloads {
        std::string path = keys::downloads::kPath.def;  // default downloads folder, empty = none
        bool organizeByFeed = keys::downloads::kOrganizeByFeed.def;

        friend bool operator==(const Downloads&, const Downloads&) = default;
    } downloads;

    struct Recording {
        std::string path = keys::recording::kPath.def;
        std::string templateText = keys::recording::kTemplate.def;  // key "Template"
        int format = keys::recording::kFormat.def;    // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
        int bitrate = keys::recording::kBitrate.def;  // kbps, not validated

        friend bool operator==(const Recording&, const Recording&) = default;
    } recording;

    struct Speech {
        bool trackChange = keys::speech::kTrackChange.def;
        bool volume = keys::speech::kVolume.def;
        bool effect = keys::speech::kEffect.def;

        friend bool operator==(const Speech&, const Speech&) = default;
    } speech;

    // [Movement]: the twelve seek-unit rows (seconds, minutes, hours, tracks) and the chapter
    // unit.
    struct Movement {
        bool seek1s = keys::movement::kSeekUnits[0].def;
        bool seek5s = keys::movement::kSeekUnits[1].def;
        bool seek10s = keys::movement::kSeekUnits[2].def;
        bool seek30s = keys::movement::kSeekUnits[3].def;
        bool seek1m = keys::movement::kSeekUnits[4].def;
        bool seek5m = keys::movement::kSeekUnits[5].def;
        bool seek10m = keys::movement::kSeekUnits[6].def;
        bool seek30m = keys::movement::kSeekUnits[7].def;
        bool seek1h = keys::movement::kSeekUnits[8].def;
        bool seek1t = keys::movement::kSeekUnits[9].def;
        bool seek5t = keys::movement::kSeekUnits[10].def;
        bool seek10t = keys::movement::kSeekUnits[11].def;
        bool chapterSeek = keys::movement::kChapterSeek.def;  // row 12, never the stored current unit
        int currentSeek = keys::movement::kCurrentSeek.def;   // 0 .. 11, always an enabled row when any is

        // Seek-unit flag by row 0 .. 11 (table order above).
        bool& seekUnit(int row);
        bool seekUnit(int row) const;

        friend bool operator==(const Movement&, const Movement&) = default;
    } movement;

    struct Video {
        bool hardwareDecoding = keys::video::kHardwareDecoding.def;
        std::string videoOutput = keys::video::kVideoOutput.def;

        friend bool operator==(const Video&, const Video&) = default;
    } video;

    struct General {
        // As stored (at most 7 characters). Empty when the file has none: the localization
        // code then puts the system's language here (defaultLanguage) before setLanguage.
        // Written back as "fr" when it is "fr", else "en" (empty stays empty).
        std::string language;

        friend bool operator==(const General&, const General&) = default;
    } general;

    // ---- The effect half, read by loadEffectSettings() ----

    // [DSPEffects]: DSP effect flags, numbered by effect group 0 .. 7.
    struct DspEffects {
        bool reverb = keys::dspEffects::kByGroup[0].def;  // 0; written as effects.reverbAlgorithm > 0
        bool echo = keys::dspEffects::kByGroup[1].def;
        bool eq = keys::dspEffects::kByGroup[2].def;
        bool compressor = keys::dspEffects::kByGroup[3].def;
        bool stereoWidth = keys::dspEffects::kByGroup[4].def;
        bool centerCancel = keys::dspEffects::kByGroup[5].def;
        bool convolution = keys::dspEffects::kByGroup[6].def;
        bool spatialAudio = keys::dspEffects::kByGroup[7].def;
        std::string convolutionIR = keys::dspEffects::kConvolutionIR.def;  // impulse-response file, empty = none

        bool& byGroup(int n);
        bool byGroup(int n) const;

        friend bool operator==(const DspEffects&, const DspEffects&) = default;
    } dspEffects;

    // [DSPParams]: the DSP parameters, effect parameter ids 4 .. 37. Values are stored as
    // read (a missing or empty key leaves the default); the effects code clamps them when it
    // applies them.
    struct DspParams {
        float reverbMix = keys::dspParams::def(4);
        float reverbRoom = keys::dspParams::def(5);
        float reverbDamp = keys::dspParams::def(6);
        float dx8ReverbTime = keys::dspParams::def(7);
        float dx8ReverbHFRatio = keys::dspParams::def(8);
        float dx8ReverbMix = keys::dspParams::def(9);
        float i3dl2Room = keys::dspParams::def(10);
        float i3dl2DecayTime = keys::dspParams::def(11);
        float i3dl2Diffusion = keys::dspParams::def(12);
        float i3dl2Density = keys::dspParams::def(13);
        float echoDelay = keys::dspParams::def(14);
        float echoFeedback = keys::dspParams::def(15);
        float echoMix = keys::dspParams::def(16);
        float eqPreamp = keys::dspParams::def(17);
        float eqBass = keys::dspParams::def(18);
        float eqMid = keys::dspParams::def(19);
        float eqTreble = keys::dspParams::def(20);
        float compThreshold = keys::dspParams::def(21);
        float compRatio = keys::dspParams::def(22);
        float compAttack = keys::dspParams::def(23);
        float compRelease = keys::dspParams::def(24);
        float compGain = keys::dspParams::def(25);
        float stereoWidth = keys::dspParams::def(26);
        float centerCancel = keys::dspParams::def(27);
        float convolutionMix = keys::dspParams::def(28);
        float convolutionGain = keys::dspParams::def(29);
        float spatialBlend = keys::dspParams::def(30);
        float spatialWidth = keys::dspParams::def(31);
        float spatialRotation = keys::dspParams::def(32);
        float spatialMode = keys::dspParams::def(33);
        float spatialRearCenter = keys::dspParams::def(34);
        float spatialX = keys::dspParams::def(35);
        float spatialY = keys::dspParams::def(36);
        float spatialZ = keys::dspParams::def(37);
        static constexpr int kFirstId = keys::dspParams::kFirstId;
        static constexpr int kLastId = keys::dspParams::kLastId;
        // The parameter with effect parameter id `id` (kFirstId .. kLastId).
        float& byId(int id);
        float byId(int id) const;

        friend bool operator==(const DspParams&, const DspParams&) = default;
    } dspParams;

    // [RecentFiles]: newest first, at most 10, no empty entries.
    std::vector<std::string> recentFiles;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The process-wide record (UI thread).
Settings& settings();

// The location rule: in installed mode the per-user config folder (created when missing),
// otherwise (or when that folder cannot be made) beside the executable; VIREON_PORTABLE_DIR
// overrides both. Creates nothing in portable mode.
std::string locateSettingsFile();

// Pure conversions between a document and the record, for the load and save paths and for
// tests. readSettings fills everything loadSettings reads (not the effect half, not ApiKey);
// readEffectSettings fills the effect half; writeSettings writes every key of the record
// except ApiKey and YtdlpVersion, and the effect half only when `withEffectHalf` is set.
void readSettings(const IniFile& file, Settings& s);
void readEffectSettings(const IniFile& file, Settings& s);
void writeSettings(const Settings& s, IniFile& file, bool withEffectHalf);
// One flag as readSettings reads it, for what is read before loadSettings().
bool readFlag(const IniFile& file, const keys::Flag& key);

// Start-up: locates the file, removes the temporaries that killed saves left beside it, and
// reads it into settings() (all defaults when it is missing or cannot be used). A file that
// exists but cannot be read or is no INI text is never read again nor written in this
// session (unusableSettingsReason() says why; every save is refused).
void loadSettings();
// Why the settings file found at start cannot be used (for the log); empty when it can.
const std::string& unusableSettingsReason();
// The YouTube API key in use: the plain one from the file, else the Secret Service's (asked
// on the first call of the session, so start-up never waits on the keyring).
const std::string& youTubeApiKey();

// Window creation: reads [DSPEffects], [DSPParams] and [RecentFiles] into settings().
void loadEffectSettings();
// Writes the whole record (see above). Returns false when the file could not be written (the
// reason is logged); the old file is then unchanged.
bool saveSettings();

// Read-modify-write of the settings file under the process-wide file lock: the file is read,
// `edit` changes the document, and the result is written atomically. Refuses (returns false
// without calling `edit`) when the file exists but cannot be read, so nothing unreadable is
// ever replaced; refuses as well for the whole session after a start whose file could not be
// used. Uses settings().filePath, or locateSettingsFile() before loadSettings().
bool editSettingsFile(const std::function<void(IniFile&)>& edit);

// The queue and playback state. `items` and `currentIndex` are the play queue's, `position`
// the current position in seconds (0 when nothing plays). Writes [State] and [Playlist] as
// the RememberState setting says; call before saveSettings() at exit.
bool savePlaybackState(const std::vector<std::string>& items, int currentIndex, double position);

struct SavedPlayback {
    std::vector<std::string> items;  // the queue to install (never empty)
    int currentIndex = 0;            // valid index into items
    double position = 0.0;          // seconds to seek to when above 0
};
// With RememberState on and something saved: the queue, the index to open and the position
// to seek to once it is open (unless the stream is live). nullopt otherwise: the queue stays
// as it is.
std::optional<SavedPlayback> restorePlaybackState();

// For tests: back to a default record and forget what was loaded (file path, effect half,
// Secret Service state).
void resetSettingsForTests();

}  // namespace storage
