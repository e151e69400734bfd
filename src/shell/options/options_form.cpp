/*
 * Builds the drop-down lists' items as function-local tables and fills an OptionsForm from the
 * settings record. formFromSettings picks the device first. It then walks every row that names a
 * setting, turning the record's value into what its control shows through the shown overloads.
 * Last, it sets by hand the values no row reads: volume step, language, impulse response path and
 * API key.
 */
#include "shell/options/options_form.h"

#include "shell/options/options_fields.h"
#include "storage/settings.h"

#include <cmath>
#include <cstdio>

namespace options {
namespace {

// Formats each value with the printf format, e.g. 5 with "%d ms" gives "5 ms"; the item's value
// stays the number itself.
std::vector<ComboItem> numbered(std::initializer_list<int> values, const char* format) {
    std::vector<ComboItem> items;
    for (int v : values) {
        char text[32];
        std::snprintf(text, sizeof text, format, v);
        items.push_back({text, v});
    }
    return items;
}

// Numbers the texts from 0 in order, so the interpolation list gives Linear 0, Cubic 1, Shannon 2.
std::vector<ComboItem> counted(std::initializer_list<const char*> texts) {
    std::vector<ComboItem> items;
    int v = 0;
    for (const char* t : texts) items.push_back({t, v++});
    return items;
}

// The value of `combo` for `value`, or `fallback` when no item has it.
int itemOr(Combo combo, int value, int fallback) { return comboIndex(combo, value) >= 0 ? value : fallback; }

// What a row's control shows of the record's value.
bool shown(const Flag&, bool v) { return v; }
// A stored bitrate of 200 is not an item, so the list opens on its fallback, 192.
int shown(const Choice& c, int v) { return itemOr(c.items, v, c.fallback); }
std::string shown(const Text&, const std::string& v) { return v; }
std::string shown(const Integer&, int v) { return std::to_string(v); }
std::string shown(const Decimal&, float v) {
    char text[64];
    // Rounds to a whole number, e.g. 250.6 gives "251".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
}

}  // namespace

// Every table is built on the first call, because each static is initialised as control passes it
// before the switch; later calls return the same vectors. kSignalsmithPreset, like any value
// outside the enum, reaches the preset list.
const std::vector<ComboItem>& comboItems(Combo combo) {
    static const std::vector<ComboItem> kRememberPosition {{"Off", 0},         {"5 minutes", 5},   {"10 minutes", 10},
                                                           {"20 minutes", 20}, {"30 minutes", 30}, {"45 minutes", 45},
                                                           {"60 minutes", 60}};
    static const std::vector<ComboItem> kVolumeStep = numbered({1, 2, 5, 10, 15, 20, 25}, "%d%%");
    static const std::vector<ComboItem> kLanguage {{"English", 0}, {"Français", 1}};
    static const std::vector<ComboItem> kFormat = counted({"WAV (lossless)", "MP3", "OGG Vorbis", "FLAC (lossless)"});
    static const std::vector<ComboItem> kBitrate = numbered({128, 160, 192, 224, 256, 320}, "%d kbps");
    static const std::vector<ComboItem> kRateStep = counted({"0.01x", "Semitone"});
    static const std::vector<ComboItem> kReverb =
        counted({"Off", "Freeverb (Musical)", "DX8 (DirectX)", "I3DL2 (Environmental)"});
    static const std::vector<ComboItem> kBuffer = numbered({100, 200, 300, 500, 1000, 2000}, "%d ms");
    static const std::vector<ComboItem> kUpdate = numbered({5, 10, 20, 50, 100, 200}, "%d ms");
    static const std::vector<ComboItem> kTempo = counted({"SoundTouch (BASS_FX) - Fast, good for speech",
                                                          "Speedy (Google) - Nonlinear speech speedup",
                                                          "Signalsmith Stretch - High quality time/pitch"});
    static const std::vector<ComboItem> kAAFilter = numbered({8, 16, 32, 64, 128}, "%d");
    static const std::vector<ComboItem> kInterpolation = counted({"Linear", "Cubic", "Shannon"});
    static const std::vector<ComboItem> kPreset = counted({"Default (higher quality)", "Cheaper (lower CPU)"});
    switch (combo) {
    case Combo::kRememberPosition: return kRememberPosition;
    case Combo::kVolumeStep: return kVolumeStep;
    case Combo::kLanguage: return kLanguage;
    case Combo::kRecordingFormat: return kFormat;
    case Combo::kRecordingBitrate: return kBitrate;
    case Combo::kRateStepMode: return kRateStep;
    case Combo::kReverb: return kReverb;
    case Combo::kBufferSize: return kBuffer;
    case Combo::kUpdatePeriod: return kUpdate;
    case Combo::kTempoAlgorithm: return kTempo;
    case Combo::kAAFilterLength: return kAAFilter;
    case Combo::kInterpolation: return kInterpolation;
    case Combo::kSignalsmithPreset: break;
    }
    return kPreset;
}

// A linear search in which the first matching item wins.
int comboIndex(Combo combo, int value) {
    const auto& items = comboItems(combo);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].value == value) return static_cast<int>(i);
    return -1;
}

OptionsForm formFromSettings(const storage::Settings& s, std::vector<DeviceChoice> devices, int currentDevice,
                             const std::string& apiKey) {
    OptionsForm f;
    f.devices = std::move(devices);
    for (const DeviceChoice& d : f.devices)
        if (d.number == currentDevice) f.device = d.number;
    // The system default is used only when no current device was given. With devices 1, 2 and 3,
    // where 2 is the default, currentDevice -1 gives 2, while an unlisted currentDevice 5 skips
    // this step and takes the first device, 1.
    if (f.device < 0 && currentDevice == -1)
        for (const DeviceChoice& d : f.devices)
            if (d.isDefault && f.device < 0) f.device = d.number;
    // An empty list leaves device at -1.
    if (f.device < 0 && !f.devices.empty()) f.device = f.devices.front().number;
    f.deviceAtOpening = f.device;
    forEachControl([&](const Control& c) {
        visitValue(c, [&](const auto& value) {
            // Rows without a setting, such as Volume step and Language, keep their defaults here
            // and are set below.
            if (value.setting) value.form.at(f) = shown(value, value.setting.in(s));
        });
    });
    // The record stores a fraction, so 0.05 becomes 5; 0.03 gives 3, which is not an item, so 2 is
    // shown.
    f.volumeStepPercent = itemOr(Combo::kVolumeStep, static_cast<int>(std::lround(s.playback.volumeStep * 100.0f)), 2);
    // Any language code but "fr" shows English.
    f.language = s.general.language == "fr" ? 1 : 0;
    f.convolutionIR = s.dspEffects.convolutionIR;
    f.apiKey = apiKey;  // the key in use, which the record's file does not hold
    return f;
}

}  // namespace options
