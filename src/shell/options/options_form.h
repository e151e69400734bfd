// The values of the Options dialog's controls as plain data, what opening puts into them
// (formFromSettings) and the items of its drop-down lists. Number fields hold their text, as
// the user may leave anything in them; drop-down lists hold the value of their selected item.
#pragma once

#include "shell/options/options_ports.h"

#include <array>
#include <string>
#include <vector>

namespace storage {
struct Settings;
}

namespace options {

struct ComboItem {
    std::string text;  // shown as it is (the items are not translated)
    int value;
};

enum class Combo {
    kRememberPosition,
    kVolumeStep,
    kLanguage,  // values: 0 English, 1 Français
    kRecordingFormat,
    kRecordingBitrate,
    kRateStepMode,
    kReverb,
    kBufferSize,
    kUpdatePeriod,
    kTempoAlgorithm,
    kAAFilterLength,
    kInterpolation,
    kSignalsmithPreset,
};
const std::vector<ComboItem>& comboItems(Combo combo);
// The index of the item with `value`, or -1.
int comboIndex(Combo combo, int value);

struct OptionsForm {
    // Playback
    std::vector<DeviceChoice> devices;  // the device list's items
    int device = -1;                    // the selected device's number, -1 when the list is empty
    int deviceAtOpening = -1;           // the one selected when the dialog opened
    bool allowAmplify = false, rememberState = false;
    int rememberPosMinutes = 0;
    bool bringToFront = false, loadFolder = false, minimizeToTray = false, showTitleInWindow = false;
    bool autoAdvance = false, playlistFollow = false, checkForUpdates = false, allowMultipleInstances = false;
    bool registerFileTypes = false;
    std::string rewindOnPauseMs;
    int volumeStepPercent = 2;
    int language = 0;  // 0 English, 1 Français
    // Recording
    std::string recordingPath, recordingTemplate;
    int recordingFormat = 0, recordingBitrate = 192;
    // Downloads
    std::string downloadsPath;
    bool organizeByFeed = false;
    // Speech
    bool speakTrackChange = false, speakVolume = false, speakEffect = false;
    // Movement: rows 0-11 and the chapter row
    std::array<bool, 12> seekUnits {};
    bool chapterSeek = false;
    // Effects: stream effects 0-3, DSP effects by group 1-7 (0, the reverb, is the combo)
    std::array<bool, 4> streamEffects {};
    int rateStepMode = 0;
    int reverbAlgorithm = 0;
    std::array<bool, 8> dspEffects {};
    std::string convolutionIR;  // the full path; the field shows its file name
    // Advanced
    int bufferSize = 500, updatePeriod = 100, tempoAlgorithm = 0;
    std::string eqBassFreq, eqMidFreq, eqTrebleFreq;
    bool legacyVolume = false, disableBatchDelay = false;
    // YouTube
    std::string apiKey;
    // SoundTouch
    bool antiAliasFilter = false;
    int aaFilterLength = 32;
    bool quickAlgorithm = false, preventClick = false;
    int interpolation = 0;
    std::string sequenceMs, seekWindowMs, overlapMs;
    // Speedy
    bool nonlinearSpeedup = false;
    // Signalsmith
    int signalsmithPreset = 0;
    std::string tonalityLimit;
    // MIDI
    std::string soundFont, maxVoices;
    bool sincInterp = false;

    friend bool operator==(const OptionsForm&, const OptionsForm&) = default;
};

// What opening shows: the record's values, each drop-down list on the item of its setting or,
// when none matches, on its fallback item (Volume step 2 %, Remember position Off, Buffer 500
// ms, Update period 100 ms, Bitrate 192 kbps, AA filter length 32); the device list on the
// device in use, else the system's default device, else the first. `apiKey` is the YouTube
// key in use (it is not kept in the record's file).
OptionsForm formFromSettings(const storage::Settings& s, std::vector<DeviceChoice> devices, int currentDevice,
                             const std::string& apiKey);

}  // namespace options
