// Named snapshots of the effect state in the settings file: which effects are on, the reverb
// kind, pitch, tempo, rate and every DSP parameter (not the volume).
//
// [Presets] holds Count and Name0, Name1, ... in menu order; each preset is a section
// "Preset_<name>". A preset written before some parameter existed loads with the current
// value of that parameter. Every change is a read-modify-write of the file under the settings
// file's lock; nothing else in the file is touched. UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace storage {
class IniFile;
}

namespace effects {

// The presets menu lists at most this many presets (ids 7000-7099 load, 7100-7199 delete).
constexpr int kMaxPresetMenuItems = 100;
constexpr std::size_t kMaxPresetNameChars = 127;

// At most 127 characters, spaces and tabs trimmed from both ends, and every line feed,
// carriage return, "=", "[" and "]" replaced by "_" (so the name is safe as a key value and
// inside a section header). May give an empty name, which is never saved.
std::string sanitizePresetName(std::string_view raw);

// The names in menu order, empty entries skipped.
std::vector<std::string> listPresets();
// Applies the preset: stream-effect flags, reverb kind, DSP flags and parameters 1-37 through
// the same operations the keys use (so a playing stream hears it at once). False when there is
// no such preset; nothing changes then.
bool loadPreset(const std::string& name);
// Saves the current state under the (sanitised) name, replacing a preset of the same name;
// a new name is added at the end of the list. False for an empty name or a failed write.
bool savePreset(const std::string& name);
// Removes the preset's section and every list entry with its name. True when something was
// removed and written.
bool deletePreset(const std::string& name);

// The same on a document in memory (the functions above read or edit the settings file with
// these).
std::vector<std::string> presetNames(const storage::IniFile& file);
bool applyPreset(const storage::IniFile& file, const std::string& name);
void writePreset(storage::IniFile& file, const std::string& name);
bool removePreset(storage::IniFile& file, const std::string& name);

}  // namespace effects
