// Every key of the settings file with its default and the rule applied when it is read: the
// one place these are written. The settings record takes its initial values from here, the
// reader and the writer walk these rows, and code elsewhere that needs a setting's default
// (the tempo kinds' options, the effect parameters) names the row.
//
// Rows are grouped by section; a row is { section, key, default, ... }.
#pragma once

#include <climits>
#include <cstddef>
#include <iterator>

namespace storage::keys {

struct Flag {
    const char* section;
    const char* key;
    bool def;
};

// What reading does with an integer outside lo .. hi.
enum class OutOfRange { kClamp, kDefault };

struct Number {
    const char* section;
    const char* key;
    int def;
    int lo = INT_MIN;
    int hi = INT_MAX;
    OutOfRange outside = OutOfRange::kClamp;
};

// A factor stored as whole percent (100 = 1.0), clamped to lo .. hi as a factor when read.
struct Percent {
    const char* section;
    const char* key;
    int def;
    float lo;
    float hi;
    constexpr float factor() const { return static_cast<float>(def) / 100.0f; }
};

// A decimal written with `decimals` digits after the point; clamped to lo .. hi when read,
// unless lo == hi (no rule).
struct Decimal {
    const char* section;
    const char* key;
    float def;
    int decimals;
    float lo = 0;
    float hi = 0;
};

// Text read with a cap of `maxChars` characters including the terminator.
struct Text {
    const char* section;
    const char* key;
    const char* def;
    std::size_t maxChars;
};

// Read caps of the text keys. Keys that hold file paths take the platform's path length.
inline constexpr std::size_t kPathChars = 4096;

namespace playback {
inline constexpr Text kDeviceName{"Playback", "DeviceName", "", 256};
inline constexpr Number kRewindOnPauseMs{"Playback", "RewindOnPauseMs", 0, 0, INT_MAX};
inline constexpr Flag kAllowAmplify{"Playback", "AllowAmplify", false};
inline constexpr Flag kRememberState{"Playback", "RememberState", false};
inline constexpr Number kRememberPosMinutes{"Playback", "RememberPosMinutes", 0};
inline constexpr Flag kBringToFront{"Playback", "BringToFront", true};
inline constexpr Flag kMinimizeToTray{"Playback", "MinimizeToTray", true};
inline constexpr Flag kLoadFolder{"Playback", "LoadFolder", false};
inline constexpr Flag kRegisterFileTypes{"Playback", "RegisterFileTypes", false};
inline constexpr Percent kVolumeStep{"Playback", "VolumeStep", 2, 0.01f, 0.25f};
inline constexpr Flag kShowTitleInWindow{"Playback", "ShowTitleInWindow", true};
// The upper end is 4.0 with AllowAmplify on (kAmplifiedMax), read before it.
inline constexpr Percent kVolume{"Playback", "Volume", 100, 0.0f, 1.0f};
inline constexpr float kAmplifiedMax = 4.0f;
inline constexpr Decimal kPitch{"Playback", "Pitch", 0.0f, 1, -12.0f, 12.0f};
inline constexpr Decimal kTempo{"Playback", "Tempo", 0.0f, 1, -75.0f, 200.0f};
inline constexpr Decimal kRate{"Playback", "Rate", 1.0f, 2, 0.25f, 4.0f};
inline constexpr Flag kShuffle{"Playback", "Shuffle", false};
inline constexpr Flag kAutoAdvance{"Playback", "AutoAdvance", true};
inline constexpr Number kRepeatMode{"Playback", "RepeatMode", 0, 0, 2, OutOfRange::kDefault};
inline constexpr Flag kPlaylistFollow{"Playback", "PlaylistFollow", true};
inline constexpr Flag kCheckForUpdates{"Playback", "CheckForUpdates", true};
inline constexpr Flag kAllowMultipleInstances{"Playback", "AllowMultipleInstances", false};
}  // namespace playback

namespace advanced {
inline constexpr Number kBufferSize{"Advanced", "BufferSize", 500, 100, 5000};
inline constexpr Number kUpdatePeriod{"Advanced", "UpdatePeriod", 100, 5, 500};
inline constexpr Number kTempoAlgorithm{"Advanced", "TempoAlgorithm", 0, 0, 2, OutOfRange::kDefault};
inline constexpr Flag kLegacyVolume{"Advanced", "LegacyVolume", false};
inline constexpr Flag kDisableBatchDelay{"Advanced", "DisableBatchDelay", false};
inline constexpr Decimal kEqBassFreq{"Advanced", "EQBassFreq", 50.0f, 1};
inline constexpr Decimal kEqMidFreq{"Advanced", "EQMidFreq", 1000.0f, 1};
inline constexpr Decimal kEqTrebleFreq{"Advanced", "EQTrebleFreq", 12000.0f, 1};
}  // namespace advanced

namespace soundTouch {
inline constexpr Flag kAntiAliasFilter{"SoundTouch", "AntiAliasFilter", true};
inline constexpr Number kAAFilterLength{"SoundTouch", "AAFilterLength", 32, 8, 128};
inline constexpr Flag kQuickAlgorithm{"SoundTouch", "QuickAlgorithm", false};
inline constexpr Number kSequenceMs{"SoundTouch", "SequenceMs", 82, 0, 200};
inline constexpr Number kSeekWindowMs{"SoundTouch", "SeekWindowMs", 28, 0, 100};
inline constexpr Number kOverlapMs{"SoundTouch", "OverlapMs", 8, 0, 50};
// Kept for the Options dialog and the file: the tempo stream fades over every change of its
// processing path whatever this says, so nothing else reads it.
inline constexpr Flag kPreventClick{"SoundTouch", "PreventClick", false};
// The interpolation shown in Options (0 Linear, 1 Cubic, 2 Shannon). SoundTouch offers no
// per-stream choice of it and always uses its cubic one, the default here.
inline constexpr Number kAlgorithm{"SoundTouch", "Algorithm", 1, 0, 2};
}  // namespace soundTouch

namespace speedy {
inline constexpr Flag kNonlinearSpeedup{"Speedy", "NonlinearSpeedup", true};
}  // namespace speedy

namespace signalsmith {
inline constexpr Number kPreset{"Signalsmith", "Preset", 0, 0, 1};
inline constexpr Number kTonalityLimit{"Signalsmith", "TonalityLimit", 0, 0, 20000};
}  // namespace signalsmith

namespace effects {
inline constexpr Number kReverbAlgorithm{"Effects", "ReverbAlgorithm", 0, 0, 3};
// The stream effects in the cycle, by number: 0 Volume, 1 Pitch, 2 Tempo, 3 Rate.
inline constexpr Flag kStreamEffects[] = {
    {"Effects", "Volume", true}, {"Effects", "Pitch", false}, {"Effects", "Tempo", false}, {"Effects", "Rate", false}};
// Any value is read; one outside 0 .. 3 or naming an effect not in the cycle becomes the first
// one in it (0 when none).
inline constexpr Number kCurrentEffect{"Effects", "CurrentEffect", 0};
inline constexpr Number kRateStepMode{"Effects", "RateStepMode", 0, 0, 1, OutOfRange::kDefault};
}  // namespace effects

namespace midi {
inline constexpr Text kSoundFont{"MIDI", "SoundFont", "", kPathChars};
inline constexpr Number kMaxVoices{"MIDI", "MaxVoices", 128, 1, 1000};
inline constexpr Flag kSincInterp{"MIDI", "SincInterp", false};
}  // namespace midi

namespace youTube {
// Written with the path found at start, never read.
inline constexpr Text kYtdlpPath{"YouTube", "YtdlpPath", "", kPathChars};
// A credential: kept in the Secret Service, read from the file only when a plain one is there.
inline constexpr Text kApiKey{"YouTube", "ApiKey", "", 512};
inline constexpr Flag kVideoMode{"YouTube", "VideoMode", false};
// Read here; written by the yt-dlp updater itself.
inline constexpr Text kYtdlpVersion{"YouTube", "YtdlpVersion", "", 64};
// The yt-dlp self-update; set in the file only.
inline constexpr Flag kYtdlpAutoUpdate{"YouTube", "YtdlpAutoUpdate", true};
}  // namespace youTube

namespace downloads {
inline constexpr Text kPath{"Downloads", "Path", "", kPathChars};
inline constexpr Flag kOrganizeByFeed{"Downloads", "OrganizeByFeed", false};
}  // namespace downloads

namespace recording {
inline constexpr Text kPath{"Recording", "Path", "", kPathChars};
inline constexpr Text kTemplate{"Recording", "Template", "%Y-%m-%d_%H-%M-%S", 512};
inline constexpr Number kFormat{"Recording", "Format", 0, 0, 3};
inline constexpr Number kBitrate{"Recording", "Bitrate", 192};
}  // namespace recording

namespace speech {
inline constexpr Flag kTrackChange{"Speech", "TrackChange", false};
inline constexpr Flag kVolume{"Speech", "Volume", true};
inline constexpr Flag kEffect{"Speech", "Effect", true};
}  // namespace speech

namespace movement {
// The twelve seek-unit rows (seconds, minutes, hours, tracks), by row.
inline constexpr Flag kSeekUnits[] = {
    {"Movement", "Seek1s", false},  {"Movement", "Seek5s", true},   {"Movement", "Seek10s", false},
    {"Movement", "Seek30s", false}, {"Movement", "Seek1m", false},  {"Movement", "Seek5m", false},
    {"Movement", "Seek10m", false}, {"Movement", "Seek30m", false}, {"Movement", "Seek1h", false},
    {"Movement", "Seek1t", false},  {"Movement", "Seek5t", false},  {"Movement", "Seek10t", false}};
inline constexpr Flag kChapterSeek{"Movement", "ChapterSeek", true};
// Any value is read; one outside 0 .. 11 or naming a disabled row becomes the first enabled
// row (1 when none).
inline constexpr Number kCurrentSeek{"Movement", "CurrentSeek", 1};
}  // namespace movement

namespace video {
inline constexpr Flag kHardwareDecoding{"Video", "HardwareDecoding", true};
inline constexpr Text kVideoOutput{"Video", "VideoOutput", "gpu", 64};
}  // namespace video

namespace general {
// At most 7 characters; empty means the system's language.
inline constexpr Text kLanguage{"General", "Language", "", 8};
}  // namespace general

namespace dspEffects {
// The DSP effect flags by group number; Reverb is written as ReverbAlgorithm > 0.
inline constexpr Flag kByGroup[] = {
    {"DSPEffects", "Reverb", false},      {"DSPEffects", "Echo", false},
    {"DSPEffects", "EQ", false},          {"DSPEffects", "Compressor", false},
    {"DSPEffects", "StereoWidth", false}, {"DSPEffects", "CenterCancel", false},
    {"DSPEffects", "Convolution", false}, {"DSPEffects", "SpatialAudio", false}};
inline constexpr Text kConvolutionIR{"DSPEffects", "ConvolutionIR", "", kPathChars};
}  // namespace dspEffects

// The DSP parameters, effect parameter ids 4 .. 37 in id order. A missing or empty key keeps
// the default; the effects code clamps a present value when it applies it.
namespace dspParams {
inline constexpr int kFirstId = 4;
inline constexpr int kLastId = 37;
inline constexpr Decimal kById[] = {
    {"DSPParams", "ReverbMix", 30, 2},
    {"DSPParams", "ReverbRoom", 50, 2},
    {"DSPParams", "ReverbDamp", 50, 2},
    {"DSPParams", "DX8ReverbTime", 1000, 2},
    {"DSPParams", "DX8ReverbHFRatio", 0.5f, 3},
    {"DSPParams", "DX8ReverbMix", -10, 2},
    {"DSPParams", "I3DL2Room", -1000, 2},
    {"DSPParams", "I3DL2DecayTime", 1.49f, 2},
    {"DSPParams", "I3DL2Diffusion", 100, 2},
    {"DSPParams", "I3DL2Density", 100, 2},
    {"DSPParams", "EchoDelay", 300, 2},
    {"DSPParams", "EchoFeedback", 40, 2},
    {"DSPParams", "EchoMix", 30, 2},
    {"DSPParams", "EQPreamp", 0, 2},
    {"DSPParams", "EQBass", 0, 2},
    {"DSPParams", "EQMid", 0, 2},
    {"DSPParams", "EQTreble", 0, 2},
    {"DSPParams", "CompThreshold", -20, 2},
    {"DSPParams", "CompRatio", 4, 2},
    {"DSPParams", "CompAttack", 20, 2},
    {"DSPParams", "CompRelease", 200, 2},
    {"DSPParams", "CompGain", 0, 2},
    {"DSPParams", "StereoWidth", 100, 2},
    {"DSPParams", "CenterCancel", 0, 2},
    {"DSPParams", "ConvolutionMix", 50, 2},
    {"DSPParams", "ConvolutionGain", 0, 2},
    {"DSPParams", "SpatialBlend", 100, 2},
    {"DSPParams", "SpatialWidth", 45, 2},
    {"DSPParams", "SpatialRotation", 0, 2},
    {"DSPParams", "SpatialMode", 0, 2},
    {"DSPParams", "SpatialRearCenter", 1, 2},
    {"DSPParams", "SpatialX", 0, 2},
    {"DSPParams", "SpatialY", 0, 2},
    {"DSPParams", "SpatialZ", 0, 2},
};
static_assert(std::size(kById) == kLastId - kFirstId + 1);
// The default of parameter `id` (kFirstId .. kLastId).
constexpr float def(int id) { return kById[id - kFirstId].def; }
}  // namespace dspParams

// [Hotkeys]: read and written by the global hotkeys themselves (platform/hotkeys), never by
// the settings record. "Hotkey0" .. "Hotkey<Count-1>" hold "%u,%u,%d", read with a cap of
// kBindingChars characters including the terminator.
namespace hotkeys {
inline constexpr Flag kEnabled{"Hotkeys", "Enabled", true};
inline constexpr Number kCount{"Hotkeys", "Count", 0};
inline constexpr std::size_t kBindingChars = 64;
}  // namespace hotkeys

// [RecentFiles]: "File0" .. "File9", newest first.
inline constexpr int kRecentFiles = 10;

}  // namespace storage::keys
