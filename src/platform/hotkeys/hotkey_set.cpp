/*
 * Keeps the program's global hotkey set: the table of bindable actions, the text form
 * "modifiers,virtualKey,action" of a stored binding, and the loading and saving of the set in the
 * settings file. A binding stores an index into kActions. commandForHotkey turns a hotkey id into
 * a command by checking the media keys first and then the bindings. Ids come from the set's nextId
 * counter as addBinding adds each binding, so they are not the HotkeyN numbers of the file.
 */
#include "platform/hotkeys/hotkey_set.h"

#include "platform/path_text.h"
#include "storage/ini_file.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace hotkeys {
namespace {

namespace keys = storage::keys::hotkeys;

// A stored binding names its action by its position in this array, not by its command number, so
// reordering or inserting entries changes what existing settings mean.
constexpr HotkeyAction kActions[kActionCount] = {
    {201, "Play/Pause"},
    {212, "Play"},
    {213, "Pause"},
    {202, "Stop"},
    {203, "Previous Track"},
    {204, "Next Track"},
    {205, "Seek Backward"},
    {206, "Seek Forward"},
    {220, "Previous Seek Unit"},
    {221, "Next Seek Unit"},
    {250, "Speak Seek Unit"},
    {207, "Volume Up"},
    {208, "Volume Down"},
    {209, "Speak Elapsed"},
    {210, "Speak Remaining"},
    {211, "Speak Total"},
    {214, "Speak Now Playing"},
    {230, "Previous Effect"},
    {231, "Next Effect"},
    {232, "Increase Effect"},
    {233, "Decrease Effect"},
    {240, "Toggle Volume"},
    {241, "Toggle Pitch"},
    {242, "Toggle Tempo"},
    {243, "Toggle Rate"},
    {244, "Toggle Reverb"},
    {245, "Toggle Echo"},
    {246, "Toggle EQ"},
    {247, "Toggle Compressor"},
    {248, "Toggle Stereo Width"},
    {249, "Toggle Center Cancel"},
    {252, "Toggle Convolution Reverb"},
    {251, "Toggle 3D Audio"},
    {702, "Toggle Window"},
    {105, "YouTube Search"},
    {820, "Toggle Recording"},
    {215, "Toggle Shuffle"},
    {237, "Audio Device Menu"},
    {218, "Toggle Mute"},
};

// The cast keeps negative char values, such as bytes of UTF-8 text, out of std::isspace, where
// they would be undefined.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One scanf-style integer conversion at `pos`: blanks, an optional sign, at least one digit.
// The magnitude must fit `limit`; with `wrapNegative` a minus sign wraps the value as an
// unsigned conversion does, otherwise it negates it. Advances `pos` past the number.
std::optional<long long> scanNumber(std::string_view text, std::size_t& pos, unsigned long long limit,
                                    bool wrapNegative) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    bool negative = false;
    // A sign alone, with no digits after it, fails below.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t digitsStart = pos;
    unsigned long long magnitude = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        magnitude = magnitude * 10 + unsigned(text[pos++] - '0');
        // Checked after every digit, so the magnitude never exceeds limit before the next
        // multiply; with limits of at most 2^32, that multiply cannot overflow.
        if (magnitude > limit) return std::nullopt;
    }
    if (pos == digitsStart) return std::nullopt;
    if (!negative) return static_cast<long long>(magnitude);
    // Wraps modulo 2^32 as an unsigned scanf conversion does: "-1" gives 4294967295, "-5" gives
    // 4294967291, and "-0" gives 2^32 masked to 0.
    if (wrapNegative) return static_cast<long long>((std::numeric_limits<std::uint32_t>::max() - magnitude + 1) & 0xFFFFFFFFull);
    return -static_cast<long long>(magnitude);
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    // No blanks are skipped before the separator, so "1 ,2,3" fails; blanks after a comma are
    // skipped by the next scanNumber.
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The index N of a key named "Hotkey<N>" (any case, N written as the "%d" format writes it).
std::optional<long long> bindingIndex(std::string_view key) {
    constexpr std::string_view prefix = "hotkey";
    // Allows one to ten digits after the prefix, so the value always fits a long long.
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 10) return std::nullopt;
    if (!pathtext::startsWithNoCase(key, prefix)) return std::nullopt;
    const std::string_view digits = key.substr(prefix.size());
    // A leading zero is refused, matching %d output: "Hotkey0" is index 0, but "Hotkey07" is not a
    // binding key.
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    long long n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

HotkeySet& hotkeySet() {
    // Created on first use and shared by loadHotkeys, saveHotkeys and every caller of hotkeySet.
    static HotkeySet set;
    return set;
}

std::span<const HotkeyAction, kActionCount> actionTable() { return kActions; }

// Example: "6,65,0" gives modifiers 6, virtual key 65 and action 0, the first row of kActions. The
// first two fields accept up to 4294967295, with a minus sign wrapping. The action is read as a
// signed int and must be a valid kActions index. Text after the action is not checked.
std::optional<ParsedHotkey> parseHotkeyValue(std::string_view value) {
    constexpr unsigned long long kUnsignedMax = std::numeric_limits<std::uint32_t>::max();
    constexpr unsigned long long kIntMagnitude = 1ull << 31;
    std::size_t pos = 0;
    const auto modifiers = scanNumber(value, pos, kUnsignedMax, true);
    if (!modifiers || !expect(value, pos, ',')) return std::nullopt;
    const auto virtualKey = scanNumber(value, pos, kUnsignedMax, true);
    if (!virtualKey || !expect(value, pos, ',')) return std::nullopt;
    const auto action = scanNumber(value, pos, kIntMagnitude, false);
    if (!action || *action < 0 || *action >= kActionCount) return std::nullopt;
    return ParsedHotkey {std::uint32_t(*modifiers), std::uint32_t(*virtualKey), int(*action)};
}

std::string formatHotkeyValue(std::uint32_t modifiers, std::uint32_t virtualKey, int action) {
    char text[48];
    // 48 bytes hold the longest output: two 10-digit numbers, an 11-character int, two commas and
    // the terminator.
    std::snprintf(text, sizeof text, "%u,%u,%d", modifiers, virtualKey, action);
    return text;
}

void loadHotkeys(const storage::IniFile& file, HotkeySet& set) {
    set.enabled = file.getInt(keys::kEnabled.section, keys::kEnabled.key, keys::kEnabled.def ? 1 : 0) != 0;
    // Clears the bindings but not nextId, so bindings loaded again get new ids.
    set.bindings.clear();
    const int count = file.getInt(keys::kCount.section, keys::kCount.key, keys::kCount.def);
    // Only keys that exist can load, so walking them (not 0..Count-1) gives the same list at a
    // cost bounded by the file, whatever "Count" claims.
    std::vector<std::pair<long long, std::string>> stored;
    for (auto& [key, value] : file.entries(keys::kCount.section, keys::kBindingChars)) {
        const auto index = bindingIndex(key);
        // Keys at or past Count are dropped, which also ignores any HotkeyN key beyond Count; a
        // negative Count loads nothing.
        if (index && *index < count) stored.emplace_back(*index, std::move(value));
    }
    // Sorting by index restores the saved order, and bad values are then skipped. With Count 3,
    // Hotkey0 and Hotkey2 load as two bindings, and the next save writes them as Hotkey0 and
    // Hotkey1.
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, value] : stored) {
        const auto parsed = parseHotkeyValue(value);
        if (!parsed) continue;
        addBinding(set, parsed->modifiers, parsed->virtualKey, parsed->action);
    }
}

void loadHotkeys() {
    loadHotkeys(storage::IniFile::load(storage::locateSettingsFile()), hotkeySet());
}

void writeHotkeys(const HotkeySet& set, storage::IniFile& file) {
    file.set(keys::kEnabled.section, keys::kEnabled.key, set.enabled ? "1" : "0");
    // Count is the number of bindings, and the keys are written as Hotkey0 through
    // Hotkey(Count-1), the form bindingIndex accepts.
    file.setInt(keys::kCount.section, keys::kCount.key, int(set.bindings.size()));
    for (std::size_t i = 0; i < set.bindings.size(); ++i) {
        const HotkeyBinding& b = set.bindings[i];
        file.set(keys::kCount.section, "Hotkey" + std::to_string(i), formatHotkeyValue(b.modifiers, b.virtualKey, b.action));
    }
}

bool saveHotkeys() {
    // Returns the result of editSettingsFile; the edit writes the whole global set.
    return storage::editSettingsFile([](storage::IniFile& file) { writeHotkeys(hotkeySet(), file); });
}

const HotkeyBinding& addBinding(HotkeySet& set, std::uint32_t modifiers, std::uint32_t virtualKey, int action) {
    // The id is the value of nextId before the increment. The returned reference is invalidated by
    // the next push_back into bindings.
    set.bindings.push_back({set.nextId++, modifiers, virtualKey, action});
    return set.bindings.back();
}

const HotkeyBinding* findBinding(const HotkeySet& set, int id) {
    for (const HotkeyBinding& b : set.bindings)
        if (b.id == id) return &b;
    return nullptr;
}

int commandForHotkey(const HotkeySet& set, int id) {
    // Media key ids are matched first, so they win over a binding with the same id; an unknown id
    // gives 0.
    for (const MediaKey& m : kMediaKeys)
        if (m.id == id) return m.command;
    const HotkeyBinding* b = findBinding(set, id);
    return b ? kActions[b->action].command : 0;
}

}  // namespace hotkeys
