/*
 * Stores effect presets in an IniFile. writePreset copies the current flags, reverb kind and
 * parameter values into "Preset_<name>" and adds new names to [Presets]. applyPreset reads them
 * back through the setters the keys use, and removePreset drops the section and its list entries.
 * The public wrappers read the file anew for each list or load, and make changes only inside
 * storage::editSettingsFile.
 */
#include "player/effect_presets.h"

#include "effects/dsp_chain.h"
#include "effects/effect_table.h"
#include "effects/effect_values.h"
#include "platform/utf8.h"
#include "player/effect_walk.h"
#include "storage/ini_file.h"
#include "storage/settings.h"

#include <algorithm>

namespace effects {

namespace {

constexpr const char* kListSection = "Presets";

std::string sectionOf(const std::string& name) { return "Preset_" + name; }

std::string numbered(const char* key, int n) { return key + std::to_string(n); }

// An empty filePath in the settings record falls back to locating the file.
std::string settingsFilePath() {
    const std::string& path = storage::settings().filePath;
    return path.empty() ? storage::locateSettingsFile() : path;
}

storage::IniFile readSettingsFile() { return storage::IniFile::load(settingsFilePath()); }

void rewriteList(storage::IniFile& file, int oldCount, const std::vector<std::string>& names) {
    // Every old NameN up to the stored Count is removed before the new ones are written, so a list
    // that shrinks from 3 to 2 leaves no Name2 behind.
    for (int i = 0; i < oldCount; ++i) file.removeKey(kListSection, numbered("Name", i));
    file.setInt(kListSection, "Count", static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) file.set(kListSection, numbered("Name", static_cast<int>(i)), names[i]);
}

// The stored Count, clamped to what a list can sensibly hold.
int storedCount(const storage::IniFile& file) { return std::clamp(file.getInt(kListSection, "Count", 0), 0, 1 << 16); }

// The first `count` characters of UTF-8 text (a byte that starts no character counts as one).
std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Each step moves past one character. A byte that starts no valid sequence advances by one, so
    // the loop always progresses and a cut falls only between sequences.
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += std::max<std::size_t>(1, utf8::sequenceLength(text, at));
    return text.substr(0, at);
}

}  // namespace

std::string sanitizePresetName(std::string_view raw) {
    // Cutting comes before trimming, so the result can be shorter than 127 characters. Replacing
    // single ASCII bytes cannot split a multibyte character, whose bytes are all 0x80 or above.
    // Example: "  [x] " gives "_x_".
    std::string name(firstCharacters(raw, kMaxPresetNameChars));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.back())) name.pop_back();
    const auto first = std::find_if_not(name.begin(), name.end(), blank);
    name.erase(name.begin(), first);
    for (char& c : name)
        if (c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']') c = '_';
    return name;
}

std::vector<std::string> presetNames(const storage::IniFile& file) {
    std::vector<std::string> names;
    const int count = storedCount(file);
    for (int i = 0; i < count; ++i) {
        std::string name = file.get(kListSection, numbered("Name", i)).value_or("");
        // Missing or empty NameN entries are skipped, so positions in the result may differ from
        // the stored indexes.
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

bool applyPreset(const storage::IniFile& file, const std::string& name) {
    const std::string section = sectionOf(name);
    // writePreset always writes Pitch, so its absence means there is no preset; nothing has been
    // changed at this point.
    if (!file.get(section, "Pitch")) return false;
    auto& s = storage::settings();
    EffectValues& values = effectValues();

    // Pitch, tempo and rate become the stored values; the parameter pass below applies them.
    const auto stored = [&](int id, const char* key, const char* def) {
        const float v = std::clamp(static_cast<float>(file.getDouble(section, key, def)), effectMinimum(id), effectMaximum(id));
        values.set(id, v);
    };
    stored(kIdPitch, "Pitch", "0");
    stored(kIdTempo, "Tempo", "0");
    stored(kIdRate, "Rate", "1");

    // A missing key defaults to the current flag, leaving that flag unchanged.
    for (int n = 0; n < kStreamEffectCount; ++n)
        s.effects.streamEnabled(n) = file.getInt(section, numbered("StreamEnabled", n), s.effects.streamEnabled(n) ? 1 : 0) != 0;

    setReverbAlgorithm(std::clamp(file.getInt(section, "ReverbAlgorithm", reverbAlgorithm()), 0, 3));

    // Starts at 1: Reverb, index 0, is switched through ReverbAlgorithm above.
    for (int n = 1; n < kDspEffectCount; ++n)
        setEffectEnabled(n, file.getInt(section, numbered("DSPEnabled", n), effectEnabled(n) ? 1 : 0) != 0);

    for (int id = kIdPitch; id < kEffectCount; ++id) {
        const std::string key = numbered("Param", id);
        // A missing ParamN keeps the current value (for pitch, tempo and rate, the one set just
        // above). setEffectValue then clamps and applies it.
        const float value = file.get(section, key) ? static_cast<float>(file.getDouble(section, key, "0")) : values.get(id);
        setEffectValue(id, value);
    }
    return true;
}

void writePreset(storage::IniFile& file, const std::string& name) {
    const std::string section = sectionOf(name);
    const auto& s = storage::settings();
    const EffectValues& values = effectValues();
    for (int n = 0; n < kStreamEffectCount; ++n) file.setBool(section, numbered("StreamEnabled", n), s.effects.streamEnabled(n));
    file.setDouble(section, "Pitch", values.get(kIdPitch), 4);
    file.setDouble(section, "Tempo", values.get(kIdTempo), 4);
    file.setDouble(section, "Rate", values.get(kIdRate), 4);
    file.setInt(section, "ReverbAlgorithm", reverbAlgorithm());
    for (int n = 0; n < kDspEffectCount; ++n) file.setBool(section, numbered("DSPEnabled", n), effectEnabled(n));
    for (int id = kIdPitch; id < kEffectCount; ++id) file.setDouble(section, numbered("Param", id), values.get(id), 6);

    std::vector<std::string> names = presetNames(file);
    // Saving over an existing name keeps its place in the menu.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        // This uses the stored Count, not names.size(), because skipped empty entries must be
        // cleared too. Example: Count 3 with an empty Name1 gives two names, yet Name0 to Name2
        // are all removed.
        const int oldCount = storedCount(file);
        names.push_back(name);
        rewriteList(file, oldCount, names);
    }
}

bool removePreset(storage::IniFile& file, const std::string& name) {
    const std::string section = sectionOf(name);
    // True when the section existed, even if no list entry named it.
    bool removed = file.hasSection(section);
    file.removeSection(section);
    std::vector<std::string> names = presetNames(file);
    // std::remove moves every duplicate of the name out, not just the first.
    const auto end = std::remove(names.begin(), names.end(), name);
    if (end != names.end()) {
        names.erase(end, names.end());
        rewriteList(file, storedCount(file), names);
        removed = true;
    }
    return removed;
}

std::vector<std::string> listPresets() { return presetNames(readSettingsFile()); }

bool loadPreset(const std::string& name) { return applyPreset(readSettingsFile(), name); }

bool savePreset(const std::string& raw) {
    const std::string name = sanitizePresetName(raw);
    if (name.empty()) return false;
    return storage::editSettingsFile([&](storage::IniFile& file) { writePreset(file, name); });
}

bool deletePreset(const std::string& name) {
    bool removed = false;
    const bool written = storage::editSettingsFile([&](storage::IniFile& file) { removed = removePreset(file, name); });
    // True only when an entry or section was removed and the edit was written.
    return removed && written;
}

}  // namespace effects
