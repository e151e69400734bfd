// The user's global hotkeys as the [Hotkeys] section stores them, the actions they run and the
// four fixed media-key registrations. UI thread only.
//
// A binding keeps the Windows form of a combination (virtual-key code and MOD_* flags), so a
// settings file written on Windows means the same keys here; key_names.h turns that form into
// X keysyms and display texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace storage {
class IniFile;
}

namespace hotkeys {

// Modifier flags as stored.
enum Modifier : std::uint32_t { kModAlt = 1, kModControl = 2, kModShift = 4, kModWin = 8 };
constexpr std::uint32_t kKnownModifiers = kModAlt | kModControl | kModShift | kModWin;

// The message a pressed hotkey posts to the main window; wParam is the registration id.
constexpr int kMsgHotkey = 0x0312;

struct HotkeyBinding {
    int id = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t virtualKey = 0;
    int action = 0;  // index into actionTable()
};

struct HotkeySet {
    std::vector<HotkeyBinding> bindings;  // in the order loaded or added
    bool enabled = true;
    int nextId = 1;  // ids are never reused during a run
};

// The process-wide set.
HotkeySet& hotkeySet();

struct HotkeyAction {
    int command;       // the command id it posts
    const char* name;  // shown untranslated
};
constexpr int kActionCount = 39;
std::span<const HotkeyAction, kActionCount> actionTable();

// The media keys: fixed ids, no modifiers, whatever "Enabled" says.
struct MediaKey {
    int id;
    std::uint32_t virtualKey;
    int command;
};
constexpr MediaKey kMediaKeys[] = {
    {0x7F00, 0xB3, 201},  // play/pause
    {0x7F01, 0xB2, 202},  // stop
    {0x7F02, 0xB1, 203},  // previous track
    {0x7F03, 0xB0, 204},  // next track
};

// One stored "Hotkey%d" value read the way "%u,%u,%d" is scanned: blanks may precede each
// number, the separators must follow the numbers directly, anything after the third number is
// ignored. nullopt when fewer than three numbers are read, a number does not fit its type, or
// the action index is outside the action table.
struct ParsedHotkey {
    std::uint32_t modifiers;
    std::uint32_t virtualKey;
    int action;
};
std::optional<ParsedHotkey> parseHotkeyValue(std::string_view value);
std::string formatHotkeyValue(std::uint32_t modifiers, std::uint32_t virtualKey, int action);

// Reads "Enabled", "Count" and "Hotkey0".."Hotkey<Count-1>" from `file` into `set` (bindings
// cleared first, each loaded one given the next id). Entries that do not parse are skipped and
// the rest keep their order. The work is bounded by the keys present, not by "Count".
void loadHotkeys(const storage::IniFile& file, HotkeySet& set);
// Start-up: the same from the settings file.
void loadHotkeys();

// Writes "Enabled", "Count" and one "Hotkey%d" per binding; keys of a larger earlier count
// stay and are ignored on loading.
void writeHotkeys(const HotkeySet& set, storage::IniFile& file);
// After a change: the same into the settings file. False when it could not be written.
bool saveHotkeys();

// Appends a binding with the set's next id and returns it.
const HotkeyBinding& addBinding(HotkeySet& set, std::uint32_t modifiers, std::uint32_t virtualKey, int action);

// The first binding with `id`, or nullptr.
const HotkeyBinding* findBinding(const HotkeySet& set, int id);

// The command a hotkey message with registration id `id` runs: a media key's, else that of the
// action of the first binding with the id; 0 for an unknown id.
int commandForHotkey(const HotkeySet& set, int id);

}  // namespace hotkeys
