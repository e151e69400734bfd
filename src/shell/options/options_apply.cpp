#include "shell/options/options_apply.h"

#include "shell/options/number_text.h"
#include "shell/options/options_fields.h"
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

// A row's form value into the record, when it passes the row's check.
void take(const Flag&, bool v, bool& target) { target = v; }
void take(const Choice& c, int v, int& target) {
    if (v >= c.lo && v <= c.hi) target = v;
}
void take(const Text& t, const std::string& v, std::string& target) { target = capped(v, *t.key); }
void take(const Integer& n, const std::string& field, int& target) {
    const auto v = readInteger(field);
    if (v && *v >= n.lo && *v <= n.hi) target = *v;
}
void take(const Decimal& d, const std::string& field, float& target) {
    const auto v = readDecimal(field);
    if (v && *v >= d.lo && *v <= d.hi) target = static_cast<float>(*v);
}

// The rows that OK writes at `step`.
void takeRows(Step step, const OptionsForm& f, storage::Settings& s) {
    forEachControl([&](const Control& c) {
        if (c.step != step) return;
        visitValue(c, [&](const auto& value) { take(value, value.form.in(f), value.setting.at(s)); });
    });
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
    takeRows(Step::kPlayback, f, s);
    ports.refreshWindowTitle();
    // 3. Rewind on pause: a negative number becomes 0.
    if (const auto rewind = readInteger(f.rewindOnPauseMs)) p.rewindOnPauseMs = *rewind < 0 ? 0 : *rewind;
    // 4-6. Downloads, volume step, remember position.
    takeRows(Step::kBeforeDevice, f, s);
    p.volumeStep = static_cast<float>(f.volumeStepPercent) / 100.0f;
    // 7. The device, only when another one was chosen.
    if (device != f.deviceAtOpening && device > 0) {
        std::string name;
        for (const DeviceChoice& d : f.devices)
            if (d.number == device) name = d.name;
        ports.switchOutputDevice(device, name);
    }
    // 8. Amplification.
    takeRows(Step::kAmplify, f, s);
    if (!p.allowAmplify && ports.volume() > 1.0f) ports.setVolume(1.0f);
    // 9. Seek units.
    auto& m = s.movement;
    takeRows(Step::kSeekUnits, f, s);
    if (!seekUnitEnabled(m, m.currentSeek)) {
        const int first = firstEnabledSeekUnit(f.seekUnits);
        if (first >= 0) m.currentSeek = first;
    }
    // 10. File types.
    if (f.registerFileTypes && !p.registerFileTypes) ports.registerFileTypes();
    if (!f.registerFileTypes && p.registerFileTypes) ports.unregisterFileTypes();
    p.registerFileTypes = f.registerFileTypes;
    // 11. Stream effects and the rate step.
    auto& e = s.effects;
    takeRows(Step::kStreamEffects, f, s);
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
    // 13-15. The audio layer's buffer; the tempo algorithm and the EQ frequencies.
    auto& a = s.advanced;
    takeRows(Step::kAudioBuffer, f, s);
    ports.setAudioBuffer(a.bufferSize, a.updatePeriod);
    takeRows(Step::kBeforeLegacy, f, s);
    // 16. Legacy volume.
    if (f.legacyVolume != a.legacyVolume) {
        a.legacyVolume = f.legacyVolume;
        ports.setLegacyVolume(f.legacyVolume);
    }
    // 16-21. Batch delay, YouTube, recording, speech, SoundTouch, Speedy, Signalsmith and MIDI
    // (the sound font is loaded at the next start).
    takeRows(Step::kLast, f, s);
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
