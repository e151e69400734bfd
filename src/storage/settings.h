// The user settings (Vireon.ini) and the in-memory record that holds them.
//
// The record has one nested struct per INI section, named after the section in camelCase, and
// one field per key, named after the key in camelCase (section [Playback] key "RewindOnPauseMs"
// is settings().playback.rewindOnPauseMs). Where other code walks a group of keys by number
// (the seek units, the stream and DSP effect flags, the DSP parameters) the struct also offers
// an accessor by that number. Member initialisers are the defaults.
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
        std::string deviceName;          // output device by name, empty = default
        int rewindOnPauseMs = 0;         // >= 0
        bool allowAmplify = false;       // volume may go up to 4.0
        bool rememberState = false;      // save and restore queue and position
        int rememberPosMinutes = 0;      // 0 = off
        bool bringToFront = true;
        bool minimizeToTray = true;
        bool loadFolder = false;
        bool registerFileTypes = false;
        float volumeStep = 0.02f;        // factor, 0.01 .. 0.25
        bool showTitleInWindow = true;
        float volume = 1.0f;             // factor, 0 .. 1.0 (4.0 with allowAmplify)
        float pitch = 0.0f;              // semitones, -12 .. 12
        float tempo = 0.0f;              // percent, -75 .. 200
        float rate = 1.0f;               // factor, 0.25 .. 4
        bool shuffle = false;
        bool autoAdvance = true;
        int repeatMode = 0;              // 0 off, 1 track, 2 all
        bool playlistFollow = true;
        bool checkForUpdates = true;
        bool allowMultipleInstances = false;

        friend bool operator==(const Playback&, const Playback&) = default;
    } playback;

    struct Advanced {
        int bufferSize = 500;            // ms, 100 .. 5000
        int updatePeriod = 100;          // ms, 5 .. 500
        int tempoAlgorithm = 0;          // 0 SoundTouch, 1 Speedy, 2 Signalsmith
        bool legacyVolume = false;
        bool disableBatchDelay = false;
        float eqBassFreq = 50.0f;        // Hz
        float eqMidFreq = 1000.0f;       // Hz
        float eqTrebleFreq = 12000.0f;   // Hz

        friend bool operator==(const Advanced&, const Advanced&) = default;
    } advanced;

    struct SoundTouch {
        bool antiAliasFilter = true;
        int aaFilterLength = 32;         // taps, 8 .. 128
        bool quickAlgorithm = false;
        int sequenceMs = 82;             // 0 .. 200, 0 = automatic
        int seekWindowMs = 28;           // 0 .. 100, 0 = automatic
        int overlapMs = 8;               // 0 .. 50
        bool preventClick = false;
        int algorithm = 1;               // 0 Linear, 1 Cubic, 2 Shannon

        friend bool operator==(const SoundTouch&, const SoundTouch&) = default;
    } soundTouch;

    struct Speedy {
        bool nonlinearSpeedup = true;

        friend bool operator==(const Speedy&, const Speedy&) = default;
    } speedy;

    struct Signalsmith {
        int preset = 0;                  // 0 default (higher quality), 1 cheaper
        int tonalityLimit = 0;           // Hz, 0 .. 20000, 0 = automatic

        friend bool operator==(const Signalsmith&, const Signalsmith&) = default;
    } signalsmith;

    // [Effects]: the stream effects in the effect cycle and the reverb kind.
    struct Effects {
        int reverbAlgorithm = 0;         // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2
        bool volume = true;              // stream effect 0 in the cycle
        bool pitch = false;              // 1
        bool tempo = false;              // 2
        bool rate = false;               // 3
        int currentEffect = 0;           // 0 .. 3, always one in the cycle when any is
        int rateStepMode = 0;            // 0 steps of 0.01x, 1 semitone steps

        // Stream effect flag by number: 0 Volume, 1 Pitch, 2 Tempo, 3 Rate.
        bool& streamEnabled(int n);
        bool streamEnabled(int n) const;

        friend bool operator==(const Effects&, const Effects&) = default;
    } effects;

    struct Midi {
        std::string soundFont;
        int maxVoices = 128;             // 1 .. 1000
        bool sincInterp = false;

        friend bool operator==(const Midi&, const Midi&) = default;
    } midi;

    struct YouTube {
        // The yt-dlp path found at start. Written on every save, never read from the file: the
        // code that finds the tool sets this field after loadSettings().
        std::string ytdlpPath;
        std::string apiKey;              // in memory only: read it through youTubeApiKey()
        bool videoMode = false;
        // Release tag of the self-updated yt-dlp. Read at load; the updater writes the key to
        // the file itself (editSettingsFile), so saveSettings() leaves the key as it is.
        std::string ytdlpVersion;

        friend bool operator==(const YouTube&, const YouTube&) = default;
    } youTube;

    struct Downloads {
        std::string path;                // default downloads folder, empty = none
        bool organizeByFeed = false;

        friend bool operator==(const Downloads&, const Downloads&) = default;
    } downloads;

    struct Recording {
        std::string path;
        std::string templateText = "%Y-%m-%d_%H-%M-%S";  // key "Template"
        int format = 0;                  // 0 WAV, 1 MP3, 2 OGG, 3 FLAC
        int bitrate = 192;               // kbps, not validated

        friend bool operator==(const Recording&, const Recording&) = default;
    } recording;

    struct Speech {
        bool trackChange = false;
        bool volume = true;
        bool effect = true;

        friend bool operator==(const Speech&, const Speech&) = default;
    } speech;

    // [Movement]: the twelve seek-unit rows (seconds, minutes, hours, tracks) and the chapter
    // unit.
    struct Movement {
        bool seek1s = false;             // row 0
        bool seek5s = true;              // row 1
        bool seek10s = false;            // row 2
        bool seek30s = false;            // row 3
        bool seek1m = false;             // row 4
        bool seek5m = false;             // row 5
        bool seek10m = false;            // row 6
        bool seek30m = false;            // row 7
        bool seek1h = false;             // row 8
        bool seek1t = false;             // row 9
        bool seek5t = false;             // row 10
        bool seek10t = false;            // row 11
        bool chapterSeek = true;         // row 12, never the stored current unit
        int currentSeek = 1;             // 0 .. 11, always an enabled row when any is

        // Seek-unit flag by row 0 .. 11 (table order above).
        bool& seekUnit(int row);
        bool seekUnit(int row) const;

        friend bool operator==(const Movement&, const Movement&) = default;
    } movement;

    struct Video {
        bool hardwareDecoding = true;
        std::string videoOutput = "gpu";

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
        bool reverb = false;             // 0; written as effects.reverbAlgorithm > 0
        bool echo = false;               // 1
        bool eq = false;                 // 2
        bool compressor = false;         // 3
        bool stereoWidth = false;        // 4
        bool centerCancel = false;       // 5
        bool convolution = false;        // 6
        bool spatialAudio = false;       // 7
        std::string convolutionIR;       // impulse-response file, empty = none

        bool& byGroup(int n);
        bool byGroup(int n) const;

        friend bool operator==(const DspEffects&, const DspEffects&) = default;
    } dspEffects;

    // [DSPParams]: the DSP parameters, effect parameter ids 4 .. 37. Values are stored as
    // read (a missing or empty key leaves the default); the effects code clamps them when it
    // applies them.
    struct DspParams {
        float reverbMix = 30, reverbRoom = 50, reverbDamp = 50;                       // 4-6
        float dx8ReverbTime = 1000, dx8ReverbHFRatio = 0.5f, dx8ReverbMix = -10;      // 7-9
        float i3dl2Room = -1000, i3dl2DecayTime = 1.49f, i3dl2Diffusion = 100,
              i3dl2Density = 100;                                                     // 10-13
        float echoDelay = 300, echoFeedback = 40, echoMix = 30;                       // 14-16
        float eqPreamp = 0, eqBass = 0, eqMid = 0, eqTreble = 0;                      // 17-20
        float compThreshold = -20, compRatio = 4, compAttack = 20, compRelease = 200,
              compGain = 0;                                                           // 21-25
        float stereoWidth = 100;                                                      // 26
        float centerCancel = 0;                                                       // 27
        float convolutionMix = 50, convolutionGain = 0;                               // 28-29
        float spatialBlend = 100, spatialWidth = 45, spatialRotation = 0, spatialMode = 0,
              spatialRearCenter = 1, spatialX = 0, spatialY = 0, spatialZ = 0;        // 30-37

        static constexpr int kFirstId = 4;
        static constexpr int kLastId = 37;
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
