#include "storage/settings.h"

#include "platform/logger.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "storage/ini_file.h"
#include "storage/secret_store.h"
#include "storage/stored_path.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>

namespace storage {
namespace {

using namespace keys;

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


// ---- Groups walked by number ----

constexpr bool Settings::Movement::* kSeekUnits[] = {
    &Settings::Movement::seek1s,  &Settings::Movement::seek5s,  &Settings::Movement::seek10s,
    &Settings::Movement::seek30s, &Settings::Movement::seek1m,  &Settings::Movement::seek5m,
    &Settings::Movement::seek10m, &Settings::Movement::seek30m, &Settings::Movement::seek1h,
    &Settings::Movement::seek1t,  &Settings::Movement::seek5t,  &Settings::Movement::seek10t};
constexpr int kSeekUnitCount = static_cast<int>(std::size(movement::kSeekUnits));

constexpr bool Settings::Effects::* kStreamEffects[] = {&Settings::Effects::volume, &Settings::Effects::pitch,
                                                        &Settings::Effects::tempo, &Settings::Effects::rate};
constexpr int kStreamEffectCount = static_cast<int>(std::size(effects::kStreamEffects));

constexpr bool Settings::DspEffects::* kDspEffects[] = {
    &Settings::DspEffects::reverb,       &Settings::DspEffects::echo,        &Settings::DspEffects::eq,
    &Settings::DspEffects::compressor,   &Settings::DspEffects::stereoWidth, &Settings::DspEffects::centerCancel,
    &Settings::DspEffects::convolution,  &Settings::DspEffects::spatialAudio};
constexpr int kDspEffectCount = static_cast<int>(std::size(dspEffects::kByGroup));

using P = Settings::DspParams;
// The record's field of each parameter, in id order (the rows of keys::dspParams::kById).
constexpr float P::* kDspParamFields[] = {
    &P::reverbMix, &P::reverbRoom, &P::reverbDamp, &P::dx8ReverbTime, &P::dx8ReverbHFRatio, &P::dx8ReverbMix,
    &P::i3dl2Room, &P::i3dl2DecayTime, &P::i3dl2Diffusion, &P::i3dl2Density, &P::echoDelay, &P::echoFeedback,
    &P::echoMix, &P::eqPreamp, &P::eqBass, &P::eqMid, &P::eqTreble, &P::compThreshold, &P::compRatio,
    &P::compAttack, &P::compRelease, &P::compGain, &P::stereoWidth, &P::centerCancel, &P::convolutionMix,
    &P::convolutionGain, &P::spatialBlend, &P::spatialWidth, &P::spatialRotation, &P::spatialMode,
    &P::spatialRearCenter, &P::spatialX, &P::spatialY, &P::spatialZ,
};
static_assert(std::size(kDspParamFields) == std::size(dspParams::kById));

// ---- The keys loadSettings reads and saveSettings writes ----
//
// One list of keys serves both directions: walkSettings hands every key, in file order, with
// its field and its reading rule (default, range) to a Reader, which fills the record, or to a
// Writer, which stores the field. The Writer ignores the reading rule; a range is only a rule
// for what comes from the file.

class Reader {
public:
    explicit Reader(const IniFile& f) : f_(f) {}

    void flag(const Flag& k, bool& v) const { v = readFlag(f_, k); }
    void number(const Number& k, int& v) const {
        const int stored = f_.getInt(k.section, k.key, k.def);
        if (stored >= k.lo && stored <= k.hi) v = stored;
        else v = k.outside == OutOfRange::kClamp ? std::clamp(stored, k.lo, k.hi) : k.def;
    }
    // `hi` replaces the row's upper end where another key decides it (Volume).
    void percent(const Percent& k, float& v, float hi) const {
        v = std::clamp(f_.getInt(k.section, k.key, k.def) / 100.0f, k.lo, hi);
    }
    void decimal(const Decimal& k, float& v) const {
        v = f_.hasKey(k.section, k.key) ? static_cast<float>(f_.getDouble(k.section, k.key, "")) : k.def;
        if (k.lo < k.hi) v = std::clamp(v, k.lo, k.hi);
    }
    void text(const Text& k, std::string& v) const { v = f_.getString(k.section, k.key, k.def, k.maxChars); }
    // Keys only one direction has.
    void loadedOnly(const Text& k, std::string& v) const { text(k, v); }
    void savedOnly(const Text&, const std::string&) const {}

private:
    const IniFile& f_;
};

class Writer {
public:
    explicit Writer(IniFile& f) : f_(f) {}

    void flag(const Flag& k, bool v) const { f_.setBool(k.section, k.key, v); }
    void number(const Number& k, int v) const { f_.setInt(k.section, k.key, v); }
    void percent(const Percent& k, float v, float) const {
        f_.setInt(k.section, k.key, static_cast<int>(std::lround(v * 100.0)));
    }
    void decimal(const Decimal& k, float v) const { f_.setDouble(k.section, k.key, v, k.decimals); }
    void text(const Text& k, const std::string& v) const { f_.set(k.section, k.key, v); }
    void loadedOnly(const Text&, const std::string&) const {}
    void savedOnly(const Text& k, const std::string& v) const { f_.set(k.section, k.key, v); }

private:
    IniFile& f_;
};

// Every key of the record's first half except ApiKey and Language (see readSettings and
// writeSettings), in file order. `S` is Settings for a Reader and const Settings for a Writer.
template <typename S, typename Io>
void walkSettings(S& s, const Io& io) {
    auto& p = s.playback;
    io.text(playback::kDeviceName, p.deviceName);
    io.number(playback::kRewindOnPauseMs, p.rewindOnPauseMs);
    io.flag(playback::kAllowAmplify, p.allowAmplify);
    io.flag(playback::kRememberState, p.rememberState);
    io.number(playback::kRememberPosMinutes, p.rememberPosMinutes);
    io.flag(playback::kBringToFront, p.bringToFront);
    io.flag(playback::kMinimizeToTray, p.minimizeToTray);
    io.flag(playback::kLoadFolder, p.loadFolder);
    io.flag(playback::kRegisterFileTypes, p.registerFileTypes);
    io.percent(playback::kVolumeStep, p.volumeStep, playback::kVolumeStep.hi);
    io.flag(playback::kShowTitleInWindow, p.showTitleInWindow);
    // After AllowAmplify, which sets the maximum.
    io.percent(playback::kVolume, p.volume, p.allowAmplify ? playback::kAmplifiedMax : playback::kVolume.hi);
    io.decimal(playback::kPitch, p.pitch);
    io.decimal(playback::kTempo, p.tempo);
    io.decimal(playback::kRate, p.rate);
    io.flag(playback::kShuffle, p.shuffle);
    io.flag(playback::kAutoAdvance, p.autoAdvance);
    io.number(playback::kRepeatMode, p.repeatMode);
    io.flag(playback::kPlaylistFollow, p.playlistFollow);
    io.flag(playback::kCheckForUpdates, p.checkForUpdates);
    io.flag(playback::kAllowMultipleInstances, p.allowMultipleInstances);

    auto& a = s.advanced;
    io.number(advanced::kBufferSize, a.bufferSize);
    io.number(advanced::kUpdatePeriod, a.updatePeriod);
    io.number(advanced::kTempoAlgorithm, a.tempoAlgorithm);
    io.flag(advanced::kLegacyVolume, a.legacyVolume);
    io.flag(advanced::kDisableBatchDelay, a.disableBatchDelay);
    io.decimal(advanced::kEqBassFreq, a.eqBassFreq);
    io.decimal(advanced::kEqMidFreq, a.eqMidFreq);
    io.decimal(advanced::kEqTrebleFreq, a.eqTrebleFreq);

    auto& st = s.soundTouch;
    io.flag(soundTouch::kAntiAliasFilter, st.antiAliasFilter);
    io.number(soundTouch::kAAFilterLength, st.aaFilterLength);
    io.flag(soundTouch::kQuickAlgorithm, st.quickAlgorithm);
    io.number(soundTouch::kSequenceMs, st.sequenceMs);
    io.number(soundTouch::kSeekWindowMs, st.seekWindowMs);
    io.number(soundTouch::kOverlapMs, st.overlapMs);
    io.flag(soundTouch::kPreventClick, st.preventClick);
    io.number(soundTouch::kAlgorithm, st.algorithm);

    io.flag(speedy::kNonlinearSpeedup, s.speedy.nonlinearSpeedup);
    io.number(signalsmith::kPreset, s.signalsmith.preset);
    io.number(signalsmith::kTonalityLimit, s.signalsmith.tonalityLimit);

    auto& e = s.effects;
    io.number(effects::kReverbAlgorithm, e.reverbAlgorithm);
    for (int i = 0; i < kStreamEffectCount; ++i) io.flag(effects::kStreamEffects[i], e.streamEnabled(i));
    io.number(effects::kCurrentEffect, e.currentEffect);  // checked by readSettings
    io.number(effects::kRateStepMode, e.rateStepMode);

    io.text(midi::kSoundFont, s.midi.soundFont);
    io.number(midi::kMaxVoices, s.midi.maxVoices);
    io.flag(midi::kSincInterp, s.midi.sincInterp);

    // YtdlpPath is found afresh at every start, never taken from the file; the updater writes
    // YtdlpVersion itself.
    io.savedOnly(youTube::kYtdlpPath, s.youTube.ytdlpPath);
    io.flag(youTube::kVideoMode, s.youTube.videoMode);
    io.loadedOnly(youTube::kYtdlpVersion, s.youTube.ytdlpVersion);
    io.flag(youTube::kYtdlpAutoUpdate, s.youTube.ytdlpAutoUpdate);

    io.text(downloads::kPath, s.downloads.path);
    io.flag(downloads::kOrganizeByFeed, s.downloads.organizeByFeed);

    io.text(recording::kPath, s.recording.path);
    io.text(recording::kTemplate, s.recording.templateText);
    io.number(recording::kFormat, s.recording.format);
    io.number(recording::kBitrate, s.recording.bitrate);

    io.flag(speech::kTrackChange, s.speech.trackChange);
    io.flag(speech::kVolume, s.speech.volume);
    io.flag(speech::kEffect, s.speech.effect);

    auto& m = s.movement;
    for (int i = 0; i < kSeekUnitCount; ++i) io.flag(movement::kSeekUnits[i], m.seekUnit(i));
    io.flag(movement::kChapterSeek, m.chapterSeek);
    io.number(movement::kCurrentSeek, m.currentSeek);  // checked by readSettings

    io.flag(video::kHardwareDecoding, s.video.hardwareDecoding);
    io.text(video::kVideoOutput, s.video.videoOutput);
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
    if (!pathtext::startsWithNoCase(key, prefix)) return -1;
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
    const std::optional<std::string> plain = f.get(youTube::kApiKey.section, youTube::kApiKey.key);
    if (plain && (plain->empty() || *plain != key || apiKeyInKeyring == key))
        f.removeKey(youTube::kApiKey.section, youTube::kApiKey.key);
}

}  // namespace

bool readFlag(const IniFile& f, const Flag& k) { return f.getInt(k.section, k.key, k.def ? 1 : 0) != 0; }

// ---- Accessors by number ----

bool& Settings::Effects::streamEnabled(int n) { return this->*kStreamEffects[n]; }
bool Settings::Effects::streamEnabled(int n) const { return this->*kStreamEffects[n]; }
bool& Settings::Movement::seekUnit(int row) { return this->*kSeekUnits[row]; }
bool Settings::Movement::seekUnit(int row) const { return this->*kSeekUnits[row]; }
bool& Settings::DspEffects::byGroup(int n) { return this->*kDspEffects[n]; }
bool Settings::DspEffects::byGroup(int n) const { return this->*kDspEffects[n]; }
float& Settings::DspParams::byId(int id) { return this->*kDspParamFields[id - kFirstId]; }
float Settings::DspParams::byId(int id) const { return this->*kDspParamFields[id - kFirstId]; }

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
    s.effects.currentEffect = enabledOr(s.effects.currentEffect, kStreamEffectCount, effects::kCurrentEffect.def,
                                        [&](int i) { return s.effects.streamEnabled(i); });
    s.movement.currentSeek = enabledOr(s.movement.currentSeek, kSeekUnitCount, movement::kCurrentSeek.def,
                                       [&](int i) { return s.movement.seekUnit(i); });
    Reader(f).text(general::kLanguage, s.general.language);
}

void readEffectSettings(const IniFile& f, Settings& s) {
    const Reader in(f);
    for (int i = 0; i < kDspEffectCount; ++i) in.flag(dspEffects::kByGroup[i], s.dspEffects.byGroup(i));
    in.text(dspEffects::kConvolutionIR, s.dspEffects.convolutionIR);

    // An empty value keeps the default too.
    for (int id = dspParams::kFirstId; id <= dspParams::kLastId; ++id) {
        const Decimal& k = dspParams::kById[id - dspParams::kFirstId];
        const std::optional<std::string> v = f.get(k.section, k.key);
        s.dspParams.byId(id) = v && !v->empty() ? static_cast<float>(f.getDouble(k.section, k.key, "")) : k.def;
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
    f.set(general::kLanguage.section, general::kLanguage.key, lang.empty() ? "" : (lang == "fr" ? "fr" : "en"));

    if (!withEffectHalf) return;

    const Writer out(f);
    for (int i = 0; i < kDspEffectCount; ++i)
        out.flag(dspEffects::kByGroup[i], i == 0 ? s.effects.reverbAlgorithm > 0 : s.dspEffects.byGroup(i));
    out.text(dspEffects::kConvolutionIR, s.dspEffects.convolutionIR);
    for (int id = dspParams::kFirstId; id <= dspParams::kLastId; ++id)
        out.decimal(dspParams::kById[id - dspParams::kFirstId], s.dspParams.byId(id));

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
    Reader(f).text(youTube::kApiKey, record.youTube.apiKey);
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
