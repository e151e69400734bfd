#include "shell/options/options_apply.h"

#include "shell/options/number_text.h"
#include "shell/options/options_ports.h"
#include "storage/settings.h"

namespace options {
namespace {

namespace keys = storage::keys;

constexpr int kChapterUnit = 12;

// Text fields keep at most what the settings file reads back (maxChars - 1 characters), cut
// between two UTF-8 characters.
std::string capped(const std::string& text, const keys::Text& key) {
    std::size_t chars = 0, end = 0;
    while (end < text.size()) {
        if (chars == key.maxChars - 1) return text.substr(0, end);
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++chars;
    }
    return text;
}

// `target` takes the field's integer when it lies in lo .. hi.
void takeInteger(const std::string& field, int lo, int hi, int& target) {
    const auto v = readInteger(field);
    if (v && *v >= lo && *v <= hi) target = *v;
}

void takeDecimal(const std::string& field, double lo, double hi, float& target) {
    const auto v = readDecimal(field);
    if (v && *v >= lo && *v <= hi) target = static_cast<float>(*v);
}

bool seekUnitEnabled(const storage::Settings::Movement& m, int row) {
    return row == kChapterUnit ? m.chapterSeek : row >= 0 && row < 12 && m.seekUnit(row);
}

}  // namespace

int firstEnabledSeekUnit(const std::array<bool, 12>& enabled) {
    for (int row = 0; row < 12; ++row)
        if (enabled[row]) return row;
    return -1;
}

void applyOptions(const OptionsForm& f, storage::Settings& s, OptionsPorts& ports) {
    // 1-2. The device choice, the Playback boxes and the caption.
    const int device = f.device;
    auto& p = s.playback;
    p.rememberState = f.rememberState;
    p.bringToFront = f.bringToFront;
    p.loadFolder = f.loadFolder;
    p.minimizeToTray = f.minimizeToTray;
    p.showTitleInWindow = f.showTitleInWindow;
    p.autoAdvance = f.autoAdvance;
    p.playlistFollow = f.playlistFollow;
    p.checkForUpdates = f.checkForUpdates;
    p.allowMultipleInstances = f.allowMultipleInstances;
    ports.refreshWindowTitle();
    // 3. Rewind on pause: a negative number becomes 0.
    if (const auto rewind = readInteger(f.rewindOnPauseMs)) p.rewindOnPauseMs = *rewind < 0 ? 0 : *rewind;
    // 4. Downloads.
    s.downloads.path = capped(f.downloadsPath, keys::downloads::kPath);
    s.downloads.organizeByFeed = f.organizeByFeed;
    // 5-6.
    p.volumeStep = static_cast<float>(f.volumeStepPercent) / 100.0f;
    p.rememberPosMinutes = f.rememberPosMinutes;
    // 7. The device, only when another one was chosen.
    if (device != f.deviceAtOpening && device > 0) {
        std::string name;
        for (const DeviceChoice& d : f.devices)
            if (d.number == device) name = d.name;
        ports.switchOutputDevice(device, name);
    }
    // 8. Amplification.
    p.allowAmplify = f.allowAmplify;
    if (!p.allowAmplify && ports.volume() > 1.0f) ports.setVolume(1.0f);
    // 9. Seek units.
    auto& m = s.movement;
    for (int row = 0; row < 12; ++row) m.seekUnit(row) = f.seekUnits[row];
    m.chapterSeek = f.chapterSeek;
    if (!seekUnitEnabled(m, m.currentSeek)) {
        const int first = firstEnabledSeekUnit(f.seekUnits);
        if (first >= 0) m.currentSeek = first;
    }
    // 10. File types.
    if (f.registerFileTypes && !p.registerFileTypes) ports.registerFileTypes();
    if (!f.registerFileTypes && p.registerFileTypes) ports.unregisterFileTypes();
    p.registerFileTypes = f.registerFileTypes;
    // 11. Stream effects.
    auto& e = s.effects;
    for (int n = 0; n < 4; ++n) e.streamEnabled(n) = f.streamEffects[n];
    e.rateStepMode = f.rateStepMode;
    if (e.currentEffect < 0 || e.currentEffect > 3 || !e.streamEnabled(e.currentEffect)) {
        for (int n = 0; n < 4; ++n) {
            if (f.streamEffects[n]) {
                e.currentEffect = n;
                break;
            }
        }
    }
    // 12. Reverb kind, then the DSP effects.
    if (f.reverbAlgorithm != e.reverbAlgorithm) {
        e.reverbAlgorithm = f.reverbAlgorithm;
        s.dspEffects.reverb = f.reverbAlgorithm > 0;
        ports.setReverbAlgorithm(f.reverbAlgorithm);
    }
    for (int g = 1; g < 8; ++g) {
        if (s.dspEffects.byGroup(g) == f.dspEffects[g]) continue;
        s.dspEffects.byGroup(g) = f.dspEffects[g];
        ports.setDspEffectEnabled(g, f.dspEffects[g]);
    }
    // 13-14. The audio layer's buffer, the tempo algorithm.
    auto& a = s.advanced;
    a.bufferSize = f.bufferSize;
    a.updatePeriod = f.updatePeriod;
    ports.setAudioBuffer(a.bufferSize, a.updatePeriod);
    a.tempoAlgorithm = f.tempoAlgorithm;
    // 15. EQ frequencies, limits included.
    takeDecimal(f.eqBassFreq, 20, 500, a.eqBassFreq);
    takeDecimal(f.eqMidFreq, 200, 5000, a.eqMidFreq);
    takeDecimal(f.eqTrebleFreq, 2000, 20000, a.eqTrebleFreq);
    // 16. Legacy volume and batch delay.
    if (f.legacyVolume != a.legacyVolume) {
        a.legacyVolume = f.legacyVolume;
        ports.setLegacyVolume(f.legacyVolume);
    }
    a.disableBatchDelay = f.disableBatchDelay;
    // 17. YouTube and recording.
    s.youTube.apiKey = capped(f.apiKey, keys::youTube::kApiKey);
    s.recording.path = capped(f.recordingPath, keys::recording::kPath);
    s.recording.templateText = capped(f.recordingTemplate, keys::recording::kTemplate);
    s.recording.format = f.recordingFormat;
    s.recording.bitrate = f.recordingBitrate;
    // 18. Speech.
    s.speech.trackChange = f.speakTrackChange;
    s.speech.volume = f.speakVolume;
    s.speech.effect = f.speakEffect;
    // 19. SoundTouch.
    auto& st = s.soundTouch;
    st.antiAliasFilter = f.antiAliasFilter;
    st.quickAlgorithm = f.quickAlgorithm;
    st.preventClick = f.preventClick;
    if (f.aaFilterLength >= 8 && f.aaFilterLength <= 128) st.aaFilterLength = f.aaFilterLength;
    takeInteger(f.sequenceMs, 0, 200, st.sequenceMs);
    takeInteger(f.seekWindowMs, 0, 100, st.seekWindowMs);
    takeInteger(f.overlapMs, 0, 50, st.overlapMs);
    if (f.interpolation >= 0 && f.interpolation <= 2) st.algorithm = f.interpolation;
    // 20. Speedy and Signalsmith.
    s.speedy.nonlinearSpeedup = f.nonlinearSpeedup;
    s.signalsmith.preset = f.signalsmithPreset;
    takeInteger(f.tonalityLimit, 0, 20000, s.signalsmith.tonalityLimit);
    // 21. MIDI (the sound font is loaded at the next start).
    s.midi.soundFont = capped(f.soundFont, keys::midi::kSoundFont);
    takeInteger(f.maxVoices, 1, 1000, s.midi.maxVoices);
    s.midi.sincInterp = f.sincInterp;
    // 22. Language.
    const std::string language = f.language == 1 ? "fr" : "en";
    if (language != s.general.language) {
        s.general.language = language;
        ports.changeLanguage(language);
        ports.showRestartNotice();
    }
    // 23.
    ports.saveSettings();
}

}  // namespace options
