/*
 * A fake set of options ports that records each call as text in `calls`, in call order, and
 * answers queries from its public fields. Argument lists are built by `num`, which streams through
 * `std::ostringstream`, so a bool shows as 1 or 0 and a float keeps up to six significant digits;
 * `setVolume(0.5f)` is recorded as "setVolume(0.5)". `setVolume` also stores the value, so a later
 * `volume()` returns it. `hotkeyText` and `keysymsOnKey` are answered without being recorded.
 */
#include "recording_ports.h"

#include "platform/hotkeys/key_names.h"

#include <sstream>

namespace optionstest {
namespace {

// Default stream formatting with six significant digits: 500 gives "500", 0.1f (widened to double)
// gives "0.1", and true gives "1".
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

// The device number goes through std::to_string and the name is appended as it is, so "USB
// Headset" gives "switchOutputDevice(2,USB Headset)"; the answer is whatever `switchSucceeds`
// holds.
bool RecordingPorts::switchOutputDevice(int number, const std::string& name) {
    calls.push_back("switchOutputDevice(" + std::to_string(number) + "," + name + ")");
    return switchSucceeds;
}
void RecordingPorts::refreshWindowTitle() { calls.push_back("refreshWindowTitle"); }
void RecordingPorts::setVolume(float volume) {
    calls.push_back("setVolume(" + num(volume) + ")");
    currentVolume = volume;
}
void RecordingPorts::setLegacyVolume(bool on) { calls.push_back("setLegacyVolume(" + num(on) + ")"); }
void RecordingPorts::registerFileTypes() { calls.push_back("registerFileTypes"); }
void RecordingPorts::unregisterFileTypes() { calls.push_back("unregisterFileTypes"); }
void RecordingPorts::setReverbAlgorithm(int algorithm) { calls.push_back("setReverbAlgorithm(" + num(algorithm) + ")"); }
void RecordingPorts::setDspEffectEnabled(int group, bool on) {
    calls.push_back("setDspEffectEnabled(" + num(group) + "," + num(on) + ")");
}
// Always reports success, so the code under test never sees a failed load.
bool RecordingPorts::loadImpulseResponse(const std::string& path) {
    calls.push_back("loadImpulseResponse(" + path + ")");
    return true;
}
void RecordingPorts::setAudioBuffer(int bufferMs, int updatePeriodMs) {
    calls.push_back("setAudioBuffer(" + num(bufferMs) + "," + num(updatePeriodMs) + ")");
}
void RecordingPorts::changeLanguage(const std::string& code) { calls.push_back("changeLanguage(" + code + ")"); }
void RecordingPorts::showRestartNotice() { calls.push_back("showRestartNotice"); }
void RecordingPorts::resetStoredOrder() { calls.push_back("resetStoredOrder"); }
void RecordingPorts::registerHotkey(const hotkeys::HotkeyBinding& b) {
    calls.push_back("registerHotkey(" + num(b.id) + "," + num(b.modifiers) + "," + num(b.virtualKey) + ")");
}
void RecordingPorts::unregisterHotkey(int id) { calls.push_back("unregisterHotkey(" + num(id) + ")"); }
void RecordingPorts::registerHotkeys() { calls.push_back("registerHotkeys"); }
void RecordingPorts::unregisterHotkeys() { calls.push_back("unregisterHotkeys"); }
// Always reports success.
bool RecordingPorts::saveHotkeys() {
    calls.push_back("saveHotkeys");
    return true;
}
// Not recorded: delegates to the real key-name formatter, so the dialog shows the same text it
// would in use.
std::string RecordingPorts::hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey) {
    return hotkeys::hotkeyText(modifiers, virtualKey);
}
// Not recorded, and always answers with no keysyms.
std::vector<std::uint32_t> RecordingPorts::keysymsOnKey(std::uint32_t) { return {}; }
// Always reports success; tests check where "saveSettings" falls in `calls`.
bool RecordingPorts::saveSettings() {
    calls.push_back("saveSettings");
    return true;
}

}  // namespace optionstest
