#include "storage/settings.h"

#include "platform/logger.h"
#include "platform/paths.h"
#include "storage/ini_file.h"
#include "storage/secret_store.h"
#include "storage/stored_path.h"

#include <algorithm>
#include <cctype>
#include <climits>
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
// The saved queue's share of the settings file: half of what the reader accepts.
constexpr std::size_t kSavedQueueBytes = IniFile::kMaxFileBytes / 2;

constexpr const char* kApiKeySecret = "YouTube/ApiKey";

// Serialises every read-modify-write of the file (the yt-dlp updater writes from its thread).
std::mutex fileLock;

Settings record;
bool effectHalfLoaded = false;
// Why the file, which exists, could not be used at start; empty when it could. The file is
// then neither read again nor written for the rest of the session: the user's values are in
// it, and defaults written over them would lose them for good.
std::string unusableReason;
// What the Secret Service holds for the API key: nullopt when unknown (not asked, or a plain
// key from the file not yet moved there).
std::optional<std::string> apiKeyInKeyring;
bool apiKeyLookedUp = false;  // youTubeApiKey() has asked the Secret Service this session

bool readBool(const IniFile& f, const char* section, const char* key, bool def) {
    return f.getInt(section, key, def ? 1 : 0) != 0;
}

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

// ---- The keys loadSettings reads and saveSettings writes ----
//
// One list of keys serves both directions: walkSettings hands every key, in file order, with
// its field and its reading rule (default, range) to a Reader, which fills the record, or to a
// Writer, which stores the field. The Writer ignores the reading rule; a range is only a rule
// for what comes from the file.

class Reader {
public:
    explicit Reader(const IniFile& f) : f_(f) {}

    void flag(const char* section, const char* key, bool& v, bool def) const { v = readBool(f_, section, key, def); }
    void number(const char* section, const char* key, int& v, int def) const { v = f_.getInt(section, key, def); }
    // Values outside lo..hi become the nearest end.
    void numberIn(const char* section, const char* key, int& v, int def, int lo, int hi) const {
        v = std::clamp(f_.getInt(section, key, def), lo, hi);
    }
    // Values outside lo..hi become `def`.
    void choice(const char* section, const char* key, int& v, int def, int lo, int hi) const {
        const int stored = f_.getInt(section, key, def);
        v = stored < lo || stored > hi ? def : stored;
    }
    // A factor stored as whole percent.
    void percent(const char* section, const char* key, float& v, int def, float lo, float hi) const {
        v = std::clamp(f_.getInt(section, key, def) / 100.0f, lo, hi);
    }
    void decimal(const char* section, const char* key, float& v, const char* def, int /*decimals*/) const {
        v = static_cast<float>(f_.getDouble(section, key, def));
    }
    void decimalIn(const char* section, const char* key, float& v, const char* def, int decimals, float lo,
                   float hi) const {
        decimal(section, key, v, def, decimals);
        v = std::clamp(v, lo, hi);
    }
    void text(const char* section, const char* key, std::string& v, const char* def, std::size_t maxChars) const {
        v = f_.getString(section, key, def, maxChars);
    }
    // Keys only one direction has.
    void loadedOnly(const char* section, const char* key, std::string& v, const char* def, std::size_t maxChars) const {
        text(section, key, v, def, maxChars);
    }
    void savedOnly(const char*, const char*, const std::string&) const {}

private:
    const IniFile& f_;
};

class Writer {
public:
    explicit Writer(IniFile& f) : f_(f) {}

    void flag(const char* section, const char* key, bool v, bool) const { f_.setBool(section, key, v); }
    void number(const char* section, const char* key, int v, int) const { f_.setInt(section, key, v); }
    void numberIn(const char* section, const char* key, int v, int, int, int) const { f_.setInt(section, key, v); }
    void choice(const char* section, const char* key, int v, int, int, int) const { f_.setInt(section, key, v); }
    void percent(const char* section, const char* key, float v, int, float, float) const {
        f_.setInt(section, key, static_cast<int>(std::lround(v * 100.0)));
    }
    void decimal(const char* section, const char* key, float v, const char*, int decimals) const {
        f_.setDouble(section, key, v, decimals);
    }
    void decimalIn(const char* section, const char* key, float v, const char*, int decimals, float, float) const {
        f_.setDouble(section, key, v, decimals);
    }
    void text(const char* section, const char* key, const std::string& v, const char*, std::size_t) const {
        f_.set(section, key, v);
    }
    void loadedOnly(const char*, const char*, const std::string&, const char*, std::size_t) const {}
    void savedOnly(const char* section, const char* key, const std::string& v) const { f_.set(section, key, v); }

private:
    IniFile& f_;
};

// Every key of the record's first half except ApiKey and Language (see readSettings and
// writeSettings). `S` is Settings for a Reader and const Settings for a Writer.
template <typename S, typename Io>
void walkSettings(S& s, const Io& io) {
    auto& p = s.playback;
    io.text("Playback", "DeviceName", p.deviceName, "", kDeviceNameChars);
    io.numberIn("Playback", "RewindOnPauseMs", p.rewindOnPauseMs, 0, 0, INT_MAX);
    io.flag("Playback", "AllowAmplify", p.allowAmplify, false);
    io.flag("Playback", "RememberState", p.rememberState, false);
    io.number("Playback", "RememberPosMinutes", p.rememberPosMinutes, 0);
    io.flag("Playback", "BringToFront", p.bringToFront, true);
    io.flag("Playback", "MinimizeToTray", p.minimizeToTray, true);
    io.flag("Playback", "LoadFolder", p.loadFolder, false);
    io.flag("Playback", "RegisterFileTypes", p.registerFileTypes, false);
    io.percent("Playback", "VolumeStep", p.volumeStep, 2, 0.01f, 0.25f);
    io.flag("Playback", "ShowTitleInWindow", p.showTitleInWindow, true);
    // After AllowAmplify, which sets the maximum.
    io.percent("Playback", "Volume", p.volume, 100, 0.0f, p.allowAmplify ? 4.0f : 1.0f);
    io.decimalIn("Playback", "Pitch", p.pitch, "0", 1, -12.0f, 12.0f);
    io.decimalIn("Playback", "Tempo", p.tempo, "0", 1, -75.0f, 200.0f);
    io.decimalIn("Playback", "Rate", p.rate, "1.0", 2, 0.25f, 4.0f);
    io.flag("Playback", "Shuffle", p.shuffle, false);
    io.flag("Playback", "AutoAdvance", p.autoAdvance, true);
    io.choice("Playback", "RepeatMode", p.repeatMode, 0, 0, 2);
    io.flag("Playback", "PlaylistFollow", p.playlistFollow, true);
    io.flag("Playback", "CheckForUpdates", p.checkForUpdates, true);
    io.flag("Playback", "AllowMultipleInstances", p.allowMultipleInstances, false);

    auto& a = s.advanced;
    io.numberIn("Advanced", "BufferSize", a.bufferSize, 500, 100, 5000);
    io.numberIn("Advanced", "UpdatePeriod", a.updatePeriod, 100, 5, 500);
    io.choice("Advanced", "TempoAlgorithm", a.tempoAlgorithm, 0, 0, 2);
    io.flag("Advanced", "LegacyVolume", a.legacyVolume, false);
    io.flag("Advanced", "DisableBatchDelay", a.disableBatchDelay, false);
    io.decimal("Advanced", "EQBassFreq", a.eqBassFreq, "50", 1);
    io.decimal("Advanced", "EQMidFreq", a.eqMidFreq, "1000", 1);
    io.decimal("Advanced", "EQTrebleFreq", a.eqTrebleFreq, "12000", 1);

    auto& st = s.soundTouch;
    io.flag("SoundTouch", "AntiAliasFilter", st.antiAliasFilter, true);
    io.numberIn("SoundTouch", "AAFilterLength", st.aaFilterLength, 32, 8, 128);
    io.flag("SoundTouch", "QuickAlgorithm", st.quickAlgorithm, false);
    io.numberIn("SoundTouch", "SequenceMs", st.sequenceMs, 82, 0, 200);
    io.numberIn("SoundTouch", "SeekWindowMs", st.seekWindowMs, 28, 0, 100);
    io.numberIn("SoundTouch", "OverlapMs", st.overlapMs, 8, 0, 50);
    io.flag("SoundTouch", "PreventClick", st.preventClick, false);
    io.numberIn("SoundTouch", "Algorithm", st.algorithm, 1, 0, 2);

    io.flag("Speedy", "NonlinearSpeedup", s.speedy.nonlinearSpeedup, true);
    io.numberIn("Signalsmith", "Preset", s.signalsmith.preset, 0, 0, 1);
    io.numberIn("Signalsmith", "TonalityLimit", s.signalsmith.tonalityLimit, 0, 0, 20000);

    auto& e = s.effects;
    io.numberIn("Effects", "ReverbAlgorithm", e.reverbAlgorithm, 0, 0, 3);
    for (int i = 0; i < kStreamEffectCount; ++i) io.flag("Effects", kStreamEffectKeys[i], e.streamEnabled(i), i == 0);
    io.number("Effects", "CurrentEffect", e.currentEffect, 0);  // checked by readSettings
    io.choice("Effects", "RateStepMode", e.rateStepMode, 0, 0, 1);

    io.text("MIDI", "SoundFont", s.midi.soundFont, "", kPathChars);
    io.numberIn("MIDI", "MaxVoices", s.midi.maxVoices, 128, 1, 1000);
    io.flag("MIDI", "SincInterp", s.midi.sincInterp, false);

    // YtdlpPath is found afresh at every start, never taken from the file; the updater writes
    // YtdlpVersion itself.
    io.savedOnly("YouTube", "YtdlpPath", s.youTube.ytdlpPath);
    io.flag("YouTube", "VideoMode", s.youTube.videoMode, false);
    io.loadedOnly("YouTube", "YtdlpVersion", s.youTube.ytdlpVersion, "", kYtdlpVersionChars);

    io.text("Downloads", "Path", s.downloads.path, "", kPathChars);
    io.flag("Downloads", "OrganizeByFeed", s.downloads.organizeByFeed, false);

    io.text("Recording", "Path", s.recording.path, "", kPathChars);
    io.text("Recording", "Template", s.recording.templateText, "%Y-%m-%d_%H-%M-%S", kTemplateChars);
    io.numberIn("Recording", "Format", s.recording.format, 0, 0, 3);
    io.number("Recording", "Bitrate", s.recording.bitrate, 192);

    io.flag("Speech", "TrackChange", s.speech.trackChange, false);
    io.flag("Speech", "Volume", s.speech.volume, true);
    io.flag("Speech", "Effect", s.speech.effect, true);

    auto& m = s.movement;
    for (int i = 0; i < kSeekUnitCount; ++i) io.flag("Movement", kSeekUnitKeys[i], m.seekUnit(i), i == 1);
    io.flag("Movement", "ChapterSeek", m.chapterSeek, true);
    io.number("Movement", "CurrentSeek", m.currentSeek, 1);  // checked by readSettings

    io.flag("Video", "HardwareDecoding", s.video.hardwareDecoding, true);
    io.text("Video", "VideoOutput", s.video.videoOutput, "gpu", kVideoOutputChars);
}

// The first of the `count` flags that is set, else `fallback`; `current` when it names a set
// flag already.
template <typename Flag>
int enabledOr(int current, int count, int fallback, Flag isSet) {
    if (current >= 0 && current < count && isSet(current)) return current;
    for (int i = 0; i < count; ++i)
        if (isSet(i)) return i;
    return fallback;
}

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
    // Nothing set and nothing looked up this session: the keyring is left alone (and not even
    // contacted, which would start a keyring daemon just to learn nothing changed).
    const bool keyringUnknown = !apiKeyLookedUp && !apiKeyInKeyring;
    if (!(keyringUnknown && key.empty()) && apiKeyInKeyring != key) {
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
    walkSettings(s, Reader(f));
    // The stored effect and seek unit must be ones the flags read before them enable (the seek
    // unit never the chapter).
    s.effects.currentEffect = enabledOr(s.effects.currentEffect, kStreamEffectCount, 0,
                                        [&](int i) { return s.effects.streamEnabled(i); });
    s.movement.currentSeek = enabledOr(s.movement.currentSeek, kSeekUnitCount, 1,
                                       [&](int i) { return s.movement.seekUnit(i); });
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
        std::string path = decodeStoredPath(f.getString("RecentFiles", "File" + std::to_string(i), "", kPathChars));
        if (!path.empty()) s.recentFiles.push_back(std::move(path));
    }
}

// ---- Writing ----

void writeSettings(const Settings& s, IniFile& f, bool withEffectHalf) {
    walkSettings(s, Writer(f));
    const std::string& lang = s.general.language;
    f.set("General", "Language", lang.empty() ? "" : (lang == "fr" ? "fr" : "en"));

    if (!withEffectHalf) return;

    for (int i = 0; i < kDspEffectCount; ++i) {
        const bool on = i == 0 ? s.effects.reverbAlgorithm > 0 : s.dspEffects.byGroup(i);
        f.setBool("DSPEffects", kDspEffectKeys[i], on);
    }
    f.set("DSPEffects", "ConvolutionIR", s.dspEffects.convolutionIR);
    for (const DspParamKey& k : kDspParamKeys) f.setDouble("DSPParams", k.key, s.dspParams.*k.field, k.decimals);

    f.clearSection("RecentFiles");
    int written = 0;
    for (const std::string& path : s.recentFiles) {
        if (written == kRecentFiles) break;
        const std::optional<std::string> stored = encodeStoredPath(path, kPathChars);
        if (!stored) {
            logger::log("SETTINGS", "A recent file is left out: its name is too long to store");
            continue;
        }
        f.set("RecentFiles", "File" + std::to_string(written++), *stored);
    }
}

// ---- The file ----

bool editSettingsFile(const std::function<void(IniFile&)>& edit) {
    std::lock_guard<std::mutex> g(fileLock);
    const std::string path = settingsPath();
    if (!unusableReason.empty()) {
        logger::log("SETTINGS", "Not writing " + path + ": it could not be read at start (" + unusableReason + ")");
        return false;
    }
    IniFile::LoadStatus status;
    std::string why;
    IniFile f = IniFile::load(path, &status, &why);
    if (status == IniFile::LoadStatus::Unreadable || status == IniFile::LoadStatus::NotText) {
        logger::log("SETTINGS", "Not writing " + path + ": the existing file cannot be read (" + why + ")");
        return false;
    }
    edit(f);
    if (f.save(path, &why)) return true;
    logger::log("SETTINGS", "Could not write " + path + " (" + why + ")");
    return false;
}

void loadSettings() {
    std::lock_guard<std::mutex> g(fileLock);
    record = Settings{};
    effectHalfLoaded = false;
    record.filePath = locateSettingsFile();
    if (const int stale = IniFile::removeStaleTemporaries(record.filePath))
        logger::log("SETTINGS", "Removed " + std::to_string(stale) + " temporary file(s) left by an interrupted save");
    IniFile::LoadStatus status;
    std::string why;
    const IniFile f = IniFile::load(record.filePath, &status, &why);
    unusableReason.clear();
    if (status == IniFile::LoadStatus::Unreadable || status == IniFile::LoadStatus::NotText) {
        unusableReason = why;
        logger::log("SETTINGS", record.filePath + " " + why +
                                    ": using the defaults; the file will not be written in this session");
    }
    readSettings(f, record);

    // A plain key in the file (hand-written, or from before keys were kept in the keyring)
    // wins and is moved to the keyring at the next save. The keyring itself is asked only when
    // the key is needed (youTubeApiKey), so start-up never waits on it.
    record.youTube.apiKey = f.getString("YouTube", "ApiKey", "", kApiKeyChars);
    apiKeyInKeyring.reset();
    apiKeyLookedUp = false;
}

const std::string& youTubeApiKey() {
    if (record.youTube.apiKey.empty() && !apiKeyLookedUp) {
        apiKeyLookedUp = true;
        const secrets::Lookup found = secrets::lookup(kApiKeySecret);
        if (found.status != secrets::Status::Unavailable) apiKeyInKeyring = found.value;
        record.youTube.apiKey = found.value;
    }
    return record.youTube.apiKey;
}

void loadEffectSettings() {
    std::lock_guard<std::mutex> g(fileLock);
    readEffectSettings(unusableReason.empty() ? IniFile::load(settingsPath()) : IniFile{}, record);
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
    if (!remember) {
        return editSettingsFile([&](IniFile& f) {
            f.clearSection("Playlist");
            f.set("State", "LastFile", "");
            f.setDouble("State", "LastPosition", 0.0, 2);
            f.setInt("State", "TrackCount", 0);
            f.setInt("State", "CurrentTrack", 0);
        });
    }
    // Each entry in its stored form. An entry that cannot be stored without becoming another
    // path is left out, and so is everything past the byte budget, which keeps the file far
    // below the size the reader accepts; the current index follows its entry.
    std::vector<std::pair<std::string, std::string>> tracks;
    tracks.reserve(items.size());
    std::size_t bytes = 0;
    std::size_t tooLong = 0;
    std::size_t overBudget = 0;
    int current = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::optional<std::string> stored = encodeStoredPath(items[i], kPathChars);
        if (!stored) {
            ++tooLong;
            continue;
        }
        bytes += stored->size() + 16;
        if (bytes > kSavedQueueBytes) {
            overBudget = items.size() - i;
            break;
        }
        if (static_cast<int>(i) == currentIndex) current = static_cast<int>(tracks.size());
        tracks.emplace_back("Track" + std::to_string(tracks.size()), std::move(*stored));
    }
    if (tooLong > 0) logger::logFormat("SETTINGS", "%zu queue entries left out of the saved queue: too long to store", tooLong);
    if (overBudget > 0) logger::logFormat("SETTINGS", "%zu queue entries left out of the saved queue: over %zu bytes", overBudget, kSavedQueueBytes);
    const bool valid = current >= 0;
    const std::string lastFile = valid ? tracks[static_cast<std::size_t>(current)].second : std::string();
    return editSettingsFile([&](IniFile& f) {
        f.setInt("State", "TrackCount", static_cast<int>(tracks.size()));
        f.replaceKeys("Playlist", tracks);
        f.setInt("State", "CurrentTrack", current);
        f.set("State", "LastFile", lastFile);
        f.setDouble("State", "LastPosition", valid ? position : 0.0, 2);
    });
}

std::optional<SavedPlayback> restorePlaybackState() {
    if (!record.playback.rememberState || !unusableReason.empty()) return std::nullopt;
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
    for (auto& [key, item] : f.entries("Playlist", kPathChars)) {
        const int n = trackNumber(key);
        if (n >= 0 && n < trackCount && !item.empty()) tracks.emplace(n, decodeStoredPath(item));
    }

    SavedPlayback saved;
    for (auto& [n, item] : tracks) saved.items.push_back(std::move(item));
    if (!saved.items.empty()) {
        const bool valid = currentTrack >= 0 && currentTrack < static_cast<int>(saved.items.size());
        saved.currentIndex = valid ? currentTrack : 0;
    } else {
        std::string last = decodeStoredPath(f.getString("State", "LastFile", "", kPathChars));
        if (last.empty()) return std::nullopt;
        saved.items.push_back(std::move(last));
        saved.currentIndex = 0;
    }
    saved.position = f.getDouble("State", "LastPosition", "0");
    return saved;
}

const std::string& unusableSettingsReason() { return unusableReason; }

void resetSettingsForTests() {
    std::lock_guard<std::mutex> g(fileLock);
    record = Settings{};
    effectHalfLoaded = false;
    unusableReason.clear();
    apiKeyInKeyring.reset();
    apiKeyLookedUp = false;
    secrets::resetForTests();
}

}  // namespace storage
