#include "storage/settings.h"

#include "platform/logger.h"
#include "platform/paths.h"
#include "storage/ini_file.h"
#include "storage/secret_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

namespace storage {
namespace {

// Read caps, in characters including the terminator, as the profile reads use them. Keys that
// hold file paths take the platform's path length instead of the 260/512 of Windows paths.
constexpr std::size_t kPathChars = 4096;
constexpr std::size_t kDeviceNameChars = 256;
constexpr std::size_t kApiKeyChars = 512;
constexpr std::size_t kTemplateChars = 512;
constexpr std::size_t kYtdlpVersionChars = 64;
constexpr std::size_t kVideoOutputChars = 64;
constexpr std::size_t kLanguageChars = 8;
constexpr int kRecentFiles = 10;

constexpr const char* kApiKeySecret = "YouTube/ApiKey";

// Serialises every read-modify-write of the file (the yt-dlp updater writes from its thread).
std::mutex fileLock;

Settings record;
bool effectHalfLoaded = false;
// What the Secret Service holds for the API key: nullopt when unknown (not asked, or a plain
// key from the file not yet moved there).
std::optional<std::string> apiKeyInKeyring;

bool readBool(const IniFile& f, const char* section, const char* key, bool def) {
    return f.getInt(section, key, def ? 1 : 0) != 0;
}

int readClamped(const IniFile& f, const char* section, const char* key, int def, int lo, int hi) {
    return std::clamp(f.getInt(section, key, def), lo, hi);
}

// Values outside lo..hi become `def` rather than the nearest end.
int readInRange(const IniFile& f, const char* section, const char* key, int def, int lo, int hi) {
    const int v = f.getInt(section, key, def);
    return v < lo || v > hi ? def : v;
}

float readFloat(const IniFile& f, const char* section, const char* key, const char* def) {
    return static_cast<float>(f.getDouble(section, key, def));
}

int percent(float factor) { return static_cast<int>(std::lround(factor * 100.0)); }

// ---- Groups walked by number ----

constexpr bool Settings::Movement::* kSeekUnits[] = {
    &Settings::Movement::seek1s,  &Settings::Movement::seek5s,  &Settings::Movement::seek10s,
    &Settings::Movement::seek30s, &Settings::Movement::seek1m,  &Settings::Movement::seek5m,
    &Settings::Movement::seek10m, &Settings::Movement::seek30m, &Settings::Movement::seek1h,
    &Settings::Movement::seek1t,  &Settings::Movement::seek5t,  &Settings::Movement::seek10t};
constexpr const char* kSeekUnitKeys[] = {"Seek1s",  "Seek5s",  "Seek10s", "Seek30s", "Seek1m", "Seek5m",
                                         "Seek10m", "Seek30m", "Seek1h",  "Seek1t",  "Seek5t", "Seek10t"};
constexpr int kSeekUnitCount = 12;

constexpr bool Settings::Effects::* kStreamEffects[] = {&Settings::Effects::volume, &Settings::Effects::pitch,
                                                        &Settings::Effects::tempo, &Settings::Effects::rate};
constexpr const char* kStreamEffectKeys[] = {"Volume", "Pitch", "Tempo", "Rate"};
constexpr int kStreamEffectCount = 4;

constexpr bool Settings::DspEffects::* kDspEffects[] = {
    &Settings::DspEffects::reverb,       &Settings::DspEffects::echo,        &Settings::DspEffects::eq,
    &Settings::DspEffects::compressor,   &Settings::DspEffects::stereoWidth, &Settings::DspEffects::centerCancel,
    &Settings::DspEffects::convolution,  &Settings::DspEffects::spatialAudio};
constexpr const char* kDspEffectKeys[] = {"Reverb",       "Echo",        "EQ",          "Compressor",
                                          "StereoWidth",  "CenterCancel", "Convolution", "SpatialAudio"};
constexpr int kDspEffectCount = 8;

struct DspParamKey {
    const char* key;
    float Settings::DspParams::*field;
    int decimals;     // written form
};
using P = Settings::DspParams;
// In parameter id order, starting at DspParams::kFirstId.
constexpr DspParamKey kDspParamKeys[] = {
    {"ReverbMix", &P::reverbMix, 2},
    {"ReverbRoom", &P::reverbRoom, 2},
    {"ReverbDamp", &P::reverbDamp, 2},
    {"DX8ReverbTime", &P::dx8ReverbTime, 2},
    {"DX8ReverbHFRatio", &P::dx8ReverbHFRatio, 3},
    {"DX8ReverbMix", &P::dx8ReverbMix, 2},
    {"I3DL2Room", &P::i3dl2Room, 2},
    {"I3DL2DecayTime", &P::i3dl2DecayTime, 2},
    {"I3DL2Diffusion", &P::i3dl2Diffusion, 2},
    {"I3DL2Density", &P::i3dl2Density, 2},
    {"EchoDelay", &P::echoDelay, 2},
    {"EchoFeedback", &P::echoFeedback, 2},
    {"EchoMix", &P::echoMix, 2},
    {"EQPreamp", &P::eqPreamp, 2},
    {"EQBass", &P::eqBass, 2},
    {"EQMid", &P::eqMid, 2},
    {"EQTreble", &P::eqTreble, 2},
    {"CompThreshold", &P::compThreshold, 2},
    {"CompRatio", &P::compRatio, 2},
    {"CompAttack", &P::compAttack, 2},
    {"CompRelease", &P::compRelease, 2},
    {"CompGain", &P::compGain, 2},
    {"StereoWidth", &P::stereoWidth, 2},
    {"CenterCancel", &P::centerCancel, 2},
    {"ConvolutionMix", &P::convolutionMix, 2},
    {"ConvolutionGain", &P::convolutionGain, 2},
    {"SpatialBlend", &P::spatialBlend, 2},
    {"SpatialWidth", &P::spatialWidth, 2},
    {"SpatialRotation", &P::spatialRotation, 2},
    {"SpatialMode", &P::spatialMode, 2},
    {"SpatialRearCenter", &P::spatialRearCenter, 2},
    {"SpatialX", &P::spatialX, 2},
    {"SpatialY", &P::spatialY, 2},
    {"SpatialZ", &P::spatialZ, 2},
};
static_assert(std::size(kDspParamKeys) == P::kLastId - P::kFirstId + 1);

// "Track<n>" in the canonical decimal form the writer uses; -1 for any other name.
int trackNumber(const std::string& key) {
    constexpr std::string_view prefix = "track";
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 9) return -1;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(key[i]))) != prefix[i]) return -1;
    const std::string digits = key.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    if (digits.size() > 1 && digits.front() == '0') return -1;
    return std::stoi(digits);
}

std::string settingsPath() { return record.filePath.empty() ? locateSettingsFile() : record.filePath; }

// Keeps the key out of the file and in the Secret Service (see settings.h). Called with the
// file lock held, on the document about to be written.
void storeApiKey(IniFile& f, const std::string& key) {
    if (apiKeyInKeyring != key) {
        const bool ok = key.empty() ? secrets::erase(kApiKeySecret) : secrets::store(kApiKeySecret, key);
        if (ok) apiKeyInKeyring = key;
    }
    // A plain key in the file goes once it is safe elsewhere or no longer the key in use.
    // Without a keyring, the user's own plain entry for the key in use is left alone rather
    // than destroyed; we never write one.
    const std::optional<std::string> plain = f.get("YouTube", "ApiKey");
    if (plain && (plain->empty() || *plain != key || apiKeyInKeyring == key)) f.removeKey("YouTube", "ApiKey");
}

}  // namespace

// ---- Accessors by number ----

bool& Settings::Effects::streamEnabled(int n) { return this->*kStreamEffects[n]; }
bool Settings::Effects::streamEnabled(int n) const { return this->*kStreamEffects[n]; }
bool& Settings::Movement::seekUnit(int row) { return this->*kSeekUnits[row]; }
bool Settings::Movement::seekUnit(int row) const { return this->*kSeekUnits[row]; }
bool& Settings::DspEffects::byGroup(int n) { return this->*kDspEffects[n]; }
bool Settings::DspEffects::byGroup(int n) const { return this->*kDspEffects[n]; }
float& Settings::DspParams::byId(int id) { return this->*kDspParamKeys[id - kFirstId].field; }
float Settings::DspParams::byId(int id) const { return this->*kDspParamKeys[id - kFirstId].field; }

Settings& settings() { return record; }

std::string locateSettingsFile() {
    if (paths::isInstalled() && !paths::ensureDir(paths::settingsDir()))
        return paths::executableDir() + "/Vireon.ini";
    return paths::settingsFile();
}

// ---- Reading ----

void readSettings(const IniFile& f, Settings& s) {
    Settings::Playback& p = s.playback;
    p.deviceName = f.getString("Playback", "DeviceName", "", kDeviceNameChars);
    p.rewindOnPauseMs = std::max(0, f.getInt("Playback", "RewindOnPauseMs", 0));
    p.allowAmplify = readBool(f, "Playback", "AllowAmplify", false);
    p.rememberState = readBool(f, "Playback", "RememberState", false);
    p.rememberPosMinutes = f.getInt("Playback", "RememberPosMinutes", 0);
    p.bringToFront = readBool(f, "Playback", "BringToFront", true);
    p.minimizeToTray = readBool(f, "Playback", "MinimizeToTray", true);
    p.loadFolder = readBool(f, "Playback", "LoadFolder", false);
    p.registerFileTypes = readBool(f, "Playback", "RegisterFileTypes", false);
    p.volumeStep = std::clamp(f.getInt("Playback", "VolumeStep", 2) / 100.0f, 0.01f, 0.25f);
    p.showTitleInWindow = readBool(f, "Playback", "ShowTitleInWindow", true);
    // After AllowAmplify, which sets the maximum.
    p.volume = std::clamp(f.getInt("Playback", "Volume", 100) / 100.0f, 0.0f, p.allowAmplify ? 4.0f : 1.0f);
    p.pitch = std::clamp(readFloat(f, "Playback", "Pitch", "0"), -12.0f, 12.0f);
    p.tempo = std::clamp(readFloat(f, "Playback", "Tempo", "0"), -75.0f, 200.0f);
    p.rate = std::clamp(readFloat(f, "Playback", "Rate", "1.0"), 0.25f, 4.0f);
    p.shuffle = readBool(f, "Playback", "Shuffle", false);
    p.autoAdvance = readBool(f, "Playback", "AutoAdvance", true);
    p.repeatMode = readInRange(f, "Playback", "RepeatMode", 0, 0, 2);
    p.playlistFollow = readBool(f, "Playback", "PlaylistFollow", true);
    p.checkForUpdates = readBool(f, "Playback", "CheckForUpdates", true);
    p.allowMultipleInstances = readBool(f, "Playback", "AllowMultipleInstances", false);

    Settings::Advanced& a = s.advanced;
    a.bufferSize = readClamped(f, "Advanced", "BufferSize", 500, 100, 5000);
    a.updatePeriod = readClamped(f, "Advanced", "UpdatePeriod", 100, 5, 500);
    a.tempoAlgorithm = readInRange(f, "Advanced", "TempoAlgorithm", 0, 0, 2);
    a.legacyVolume = readBool(f, "Advanced", "LegacyVolume", false);
    a.disableBatchDelay = readBool(f, "Advanced", "DisableBatchDelay", false);
    a.eqBassFreq = readFloat(f, "Advanced", "EQBassFreq", "50");
    a.eqMidFreq = readFloat(f, "Advanced", "EQMidFreq", "1000");
    a.eqTrebleFreq = readFloat(f, "Advanced", "EQTrebleFreq", "12000");

    Settings::SoundTouch& st = s.soundTouch;
    st.antiAliasFilter = readBool(f, "SoundTouch", "AntiAliasFilter", true);
    st.aaFilterLength = readClamped(f, "SoundTouch", "AAFilterLength", 32, 8, 128);
    st.quickAlgorithm = readBool(f, "SoundTouch", "QuickAlgorithm", false);
    st.sequenceMs = readClamped(f, "SoundTouch", "SequenceMs", 82, 0, 200);
    st.seekWindowMs = readClamped(f, "SoundTouch", "SeekWindowMs", 28, 0, 100);
    st.overlapMs = readClamped(f, "SoundTouch", "OverlapMs", 8, 0, 50);
    st.preventClick = readBool(f, "SoundTouch", "PreventClick", false);
    st.algorithm = readClamped(f, "SoundTouch", "Algorithm", 1, 0, 2);

    s.speedy.nonlinearSpeedup = readBool(f, "Speedy", "NonlinearSpeedup", true);
    s.signalsmith.preset = readClamped(f, "Signalsmith", "Preset", 0, 0, 1);
    s.signalsmith.tonalityLimit = readClamped(f, "Signalsmith", "TonalityLimit", 0, 0, 20000);

    Settings::Effects& e = s.effects;
    e.reverbAlgorithm = readClamped(f, "Effects", "ReverbAlgorithm", 0, 0, 3);
    for (int i = 0; i < kStreamEffectCount; ++i)
        e.streamEnabled(i) = readBool(f, "Effects", kStreamEffectKeys[i], i == 0);
    // After the four flags: the stored effect must be one in the cycle.
    e.currentEffect = f.getInt("Effects", "CurrentEffect", 0);
    if (e.currentEffect < 0 || e.currentEffect >= kStreamEffectCount || !e.streamEnabled(e.currentEffect)) {
        e.currentEffect = 0;
        for (int i = 0; i < kStreamEffectCount; ++i) {
            if (e.streamEnabled(i)) {
                e.currentEffect = i;
                break;
            }
        }
    }
    e.rateStepMode = readInRange(f, "Effects", "RateStepMode", 0, 0, 1);

    s.midi.soundFont = f.getString("MIDI", "SoundFont", "", kPathChars);
    s.midi.maxVoices = readClamped(f, "MIDI", "MaxVoices", 128, 1, 1000);
    s.midi.sincInterp = readBool(f, "MIDI", "SincInterp", false);

    // YtdlpPath is found afresh at every start, never taken from the file; ApiKey is handled
    // by loadSettings (Secret Service).
    s.youTube.videoMode = readBool(f, "YouTube", "VideoMode", false);
    s.youTube.ytdlpVersion = f.getString("YouTube", "YtdlpVersion", "", kYtdlpVersionChars);

    s.downloads.path = f.getString("Downloads", "Path", "", kPathChars);
    s.downloads.organizeByFeed = readBool(f, "Downloads", "OrganizeByFeed", false);

    s.recording.path = f.getString("Recording", "Path", "", kPathChars);
    s.recording.templateText = f.getString("Recording", "Template", "%Y-%m-%d_%H-%M-%S", kTemplateChars);
    s.recording.format = readClamped(f, "Recording", "Format", 0, 0, 3);
    s.recording.bitrate = f.getInt("Recording", "Bitrate", 192);

    s.speech.trackChange = readBool(f, "Speech", "TrackChange", false);
    s.speech.volume = readBool(f, "Speech", "Volume", true);
    s.speech.effect = readBool(f, "Speech", "Effect", true);

    Settings::Movement& m = s.movement;
    for (int i = 0; i < kSeekUnitCount; ++i) m.seekUnit(i) = readBool(f, "Movement", kSeekUnitKeys[i], i == 1);
    m.chapterSeek = readBool(f, "Movement", "ChapterSeek", true);
    // After the twelve flags: the stored unit must be an enabled row (never the chapter).
    m.currentSeek = f.getInt("Movement", "CurrentSeek", 1);
    if (m.currentSeek < 0 || m.currentSeek >= kSeekUnitCount || !m.seekUnit(m.currentSeek)) {
        m.currentSeek = 1;
        for (int i = 0; i < kSeekUnitCount; ++i) {
            if (m.seekUnit(i)) {
                m.currentSeek = i;
                break;
            }
        }
    }

    s.video.hardwareDecoding = readBool(f, "Video", "HardwareDecoding", true);
    s.video.videoOutput = f.getString("Video", "VideoOutput", "gpu", kVideoOutputChars);

    s.general.language = f.getString("General", "Language", "", kLanguageChars);
}

void readEffectSettings(const IniFile& f, Settings& s) {
    for (int i = 0; i < kDspEffectCount; ++i) s.dspEffects.byGroup(i) = readBool(f, "DSPEffects", kDspEffectKeys[i], false);
    s.dspEffects.convolutionIR = f.getString("DSPEffects", "ConvolutionIR", "", kPathChars);

    s.dspParams = Settings::DspParams{};
    for (const DspParamKey& k : kDspParamKeys) {
        const std::optional<std::string> v = f.get("DSPParams", k.key);
        if (v && !v->empty()) s.dspParams.*k.field = static_cast<float>(f.getDouble("DSPParams", k.key, "0"));
    }

    s.recentFiles.clear();
    for (int i = 0; i < kRecentFiles; ++i) {
        std::string path = f.getString("RecentFiles", "File" + std::to_string(i), "", kPathChars);
        if (!path.empty()) s.recentFiles.push_back(std::move(path));
    }
}

// ---- Writing ----

void writeSettings(const Settings& s, IniFile& f, bool withEffectHalf) {
    const Settings::Playback& p = s.playback;
    f.set("Playback", "DeviceName", p.deviceName);
    f.setInt("Playback", "RewindOnPauseMs", p.rewindOnPauseMs);
    f.setBool("Playback", "AllowAmplify", p.allowAmplify);
    f.setBool("Playback", "RememberState", p.rememberState);
    f.setInt("Playback", "RememberPosMinutes", p.rememberPosMinutes);
    f.setBool("Playback", "BringToFront", p.bringToFront);
    f.setBool("Playback", "MinimizeToTray", p.minimizeToTray);
    f.setBool("Playback", "LoadFolder", p.loadFolder);
    f.setBool("Playback", "RegisterFileTypes", p.registerFileTypes);
    f.setInt("Playback", "VolumeStep", percent(p.volumeStep));
    f.setBool("Playback", "ShowTitleInWindow", p.showTitleInWindow);
    f.setInt("Playback", "Volume", percent(p.volume));
    f.setDouble("Playback", "Pitch", p.pitch, 1);
    f.setDouble("Playback", "Tempo", p.tempo, 1);
    f.setDouble("Playback", "Rate", p.rate, 2);
    f.setBool("Playback", "Shuffle", p.shuffle);
    f.setBool("Playback", "AutoAdvance", p.autoAdvance);
    f.setInt("Playback", "RepeatMode", p.repeatMode);
    f.setBool("Playback", "PlaylistFollow", p.playlistFollow);
    f.setBool("Playback", "CheckForUpdates", p.checkForUpdates);
    f.setBool("Playback", "AllowMultipleInstances", p.allowMultipleInstances);

    const Settings::Advanced& a = s.advanced;
    f.setInt("Advanced", "BufferSize", a.bufferSize);
    f.setInt("Advanced", "UpdatePeriod", a.updatePeriod);
    f.setInt("Advanced", "TempoAlgorithm", a.tempoAlgorithm);
    f.setBool("Advanced", "LegacyVolume", a.legacyVolume);
    f.setBool("Advanced", "DisableBatchDelay", a.disableBatchDelay);
    f.setDouble("Advanced", "EQBassFreq", a.eqBassFreq, 1);
    f.setDouble("Advanced", "EQMidFreq", a.eqMidFreq, 1);
    f.setDouble("Advanced", "EQTrebleFreq", a.eqTrebleFreq, 1);

    const Settings::SoundTouch& st = s.soundTouch;
    f.setBool("SoundTouch", "AntiAliasFilter", st.antiAliasFilter);
    f.setInt("SoundTouch", "AAFilterLength", st.aaFilterLength);
    f.setBool("SoundTouch", "QuickAlgorithm", st.quickAlgorithm);
    f.setInt("SoundTouch", "SequenceMs", st.sequenceMs);
    f.setInt("SoundTouch", "SeekWindowMs", st.seekWindowMs);
    f.setInt("SoundTouch", "OverlapMs", st.overlapMs);
    f.setBool("SoundTouch", "PreventClick", st.preventClick);
    f.setInt("SoundTouch", "Algorithm", st.algorithm);

    f.setBool("Speedy", "NonlinearSpeedup", s.speedy.nonlinearSpeedup);
    f.setInt("Signalsmith", "Preset", s.signalsmith.preset);
    f.setInt("Signalsmith", "TonalityLimit", s.signalsmith.tonalityLimit);

    const Settings::Effects& e = s.effects;
    f.setInt("Effects", "ReverbAlgorithm", e.reverbAlgorithm);
    for (int i = 0; i < kStreamEffectCount; ++i) f.setBool("Effects", kStreamEffectKeys[i], e.streamEnabled(i));
    f.setInt("Effects", "CurrentEffect", e.currentEffect);
    f.setInt("Effects", "RateStepMode", e.rateStepMode);

    f.set("MIDI", "SoundFont", s.midi.soundFont);
    f.setInt("MIDI", "MaxVoices", s.midi.maxVoices);
    f.setBool("MIDI", "SincInterp", s.midi.sincInterp);

    f.set("YouTube", "YtdlpPath", s.youTube.ytdlpPath);
    f.setBool("YouTube", "VideoMode", s.youTube.videoMode);

    f.set("Downloads", "Path", s.downloads.path);
    f.setBool("Downloads", "OrganizeByFeed", s.downloads.organizeByFeed);

    f.set("Recording", "Path", s.recording.path);
    f.set("Recording", "Template", s.recording.templateText);
    f.setInt("Recording", "Format", s.recording.format);
    f.setInt("Recording", "Bitrate", s.recording.bitrate);

    f.setBool("Speech", "TrackChange", s.speech.trackChange);
    f.setBool("Speech", "Volume", s.speech.volume);
    f.setBool("Speech", "Effect", s.speech.effect);

    for (int i = 0; i < kSeekUnitCount; ++i) f.setBool("Movement", kSeekUnitKeys[i], s.movement.seekUnit(i));
    f.setBool("Movement", "ChapterSeek", s.movement.chapterSeek);
    f.setInt("Movement", "CurrentSeek", s.movement.currentSeek);

    f.setBool("Video", "HardwareDecoding", s.video.hardwareDecoding);
    f.set("Video", "VideoOutput", s.video.videoOutput);

    const std::string& lang = s.general.language;
    f.set("General", "Language", lang.empty() ? "" : (lang == "fr" ? "fr" : "en"));

    if (!withEffectHalf) return;

    for (int i = 0; i < kDspEffectCount; ++i) {
        const bool on = i == 0 ? e.reverbAlgorithm > 0 : s.dspEffects.byGroup(i);
        f.setBool("DSPEffects", kDspEffectKeys[i], on);
    }
    f.set("DSPEffects", "ConvolutionIR", s.dspEffects.convolutionIR);
    for (const DspParamKey& k : kDspParamKeys) f.setDouble("DSPParams", k.key, s.dspParams.*k.field, k.decimals);

    f.clearSection("RecentFiles");
    const int recent = std::min<int>(kRecentFiles, static_cast<int>(s.recentFiles.size()));
    for (int i = 0; i < recent; ++i) f.set("RecentFiles", "File" + std::to_string(i), s.recentFiles[i]);
}

// ---- The file ----

bool editSettingsFile(const std::function<void(IniFile&)>& edit) {
    std::lock_guard<std::mutex> g(fileLock);
    const std::string path = settingsPath();
    IniFile::LoadStatus status;
    IniFile f = IniFile::load(path, &status);
    if (status == IniFile::LoadStatus::Unreadable) {
        logger::log("SETTINGS", "Not writing " + path + ": the existing file cannot be read");
        return false;
    }
    edit(f);
    if (f.save(path)) return true;
    logger::log("SETTINGS", "Could not write " + path);
    return false;
}

void loadSettings() {
    std::lock_guard<std::mutex> g(fileLock);
    record = Settings{};
    effectHalfLoaded = false;
    record.filePath = locateSettingsFile();
    const IniFile f = IniFile::load(record.filePath);
    readSettings(f, record);

    // A plain key in the file (hand-written, or from before keys were kept in the keyring)
    // wins and is moved to the keyring at the next save.
    record.youTube.apiKey = f.getString("YouTube", "ApiKey", "", kApiKeyChars);
    apiKeyInKeyring.reset();
    if (record.youTube.apiKey.empty()) {
        const secrets::Lookup found = secrets::lookup(kApiKeySecret);
        if (found.status != secrets::Status::Unavailable) apiKeyInKeyring = found.value;
        record.youTube.apiKey = found.value;
    }
}

void loadEffectSettings() {
    std::lock_guard<std::mutex> g(fileLock);
    readEffectSettings(IniFile::load(settingsPath()), record);
    effectHalfLoaded = true;
}

bool saveSettings() {
    const Settings snapshot = record;
    const bool withEffects = effectHalfLoaded;
    return editSettingsFile([&](IniFile& f) {
        writeSettings(snapshot, f, withEffects);
        storeApiKey(f, snapshot.youTube.apiKey);
    });
}

// ---- Queue and playback state ----

bool savePlaybackState(const std::vector<std::string>& items, int currentIndex, double position) {
    const bool remember = record.playback.rememberState;
    return editSettingsFile([&](IniFile& f) {
        f.clearSection("Playlist");
        if (!remember) {
            f.set("State", "LastFile", "");
            f.setDouble("State", "LastPosition", 0.0, 2);
            f.setInt("State", "TrackCount", 0);
            f.setInt("State", "CurrentTrack", 0);
            return;
        }
        const int count = static_cast<int>(items.size());
        f.setInt("State", "TrackCount", count);
        for (int i = 0; i < count; ++i) f.set("Playlist", "Track" + std::to_string(i), items[i]);
        f.setInt("State", "CurrentTrack", currentIndex);
        const bool valid = currentIndex >= 0 && currentIndex < count;
        f.set("State", "LastFile", valid ? items[currentIndex] : "");
        f.setDouble("State", "LastPosition", valid ? position : 0.0, 2);
    });
}

std::optional<SavedPlayback> restorePlaybackState() {
    if (!record.playback.rememberState) return std::nullopt;
    IniFile f;
    {
        std::lock_guard<std::mutex> g(fileLock);
        f = IniFile::load(settingsPath());
    }
    const int trackCount = f.getInt("State", "TrackCount", 0);
    const int currentTrack = f.getInt("State", "CurrentTrack", 0);

    // Every non-empty "Track<n>" below TrackCount, in number order. Walking the keys present
    // (rather than counting up to TrackCount) keeps a huge stored count cheap.
    std::map<int, std::string> tracks;
    for (const std::string& key : f.keys("Playlist")) {
        const int n = trackNumber(key);
        if (n < 0 || n >= trackCount) continue;
        std::string item = f.getString("Playlist", key, "", kPathChars);
        if (!item.empty()) tracks.emplace(n, std::move(item));
    }

    SavedPlayback saved;
    for (auto& [n, item] : tracks) saved.items.push_back(std::move(item));
    if (!saved.items.empty()) {
        const bool valid = currentTrack >= 0 && currentTrack < static_cast<int>(saved.items.size());
        saved.currentIndex = valid ? currentTrack : 0;
    } else {
        std::string last = f.getString("State", "LastFile", "", kPathChars);
        if (last.empty()) return std::nullopt;
        saved.items.push_back(std::move(last));
        saved.currentIndex = 0;
    }
    saved.position = f.getDouble("State", "LastPosition", "0");
    return saved;
}

void resetSettingsForTests() {
    std::lock_guard<std::mutex> g(fileLock);
    record = Settings{};
    effectHalfLoaded = false;
    apiKeyInKeyring.reset();
    secrets::resetForTests();
}

}  // namespace storage
