// Options ports that do nothing but write down each call, in order, as text: "setVolume(1)".
#pragma once

#include "shell/options/options_ports.h"

#include <string>
#include <vector>

namespace optionstest {

// Implements every options port, so a dialog built on it touches no audio, hotkey or desktop
// state.
class RecordingPorts : public options::OptionsPorts {
public:
    // One entry per recorded call, appended in call order and never cleared, so one instance spans
    // every dialog a test builds.
    std::vector<std::string> calls;
    // What the queries answer.
    std::vector<options::DeviceChoice> devices{{1, "Default", true}, {2, "USB Headset", false}};
    // Returned as is by `currentDevice()`; tests set it before building a dialog.
    int device = -1;
    // Read by `volume()` and overwritten by each `setVolume`.
    float currentVolume = 1.0f;
    // The answer `switchOutputDevice` gives after recording its call.
    bool switchSucceeds = true;

    // Returns a copy of `devices`, so callers cannot change the list through it.
    std::vector<options::DeviceChoice> outputDevices() override { return devices; }
    int currentDevice() override { return device; }
    bool switchOutputDevice(int number, const std::string& name) override;
    void refreshWindowTitle() override;
    float volume() override { return currentVolume; }
    void setVolume(float volume) override;
    void setLegacyVolume(bool on) override;
    void registerFileTypes() override;
    void unregisterFileTypes() override;
    void setReverbAlgorithm(int algorithm) override;
    void setDspEffectEnabled(int group, bool on) override;
    bool loadImpulseResponse(const std::string& path) override;
    void setAudioBuffer(int bufferMs, int updatePeriodMs) override;
    void changeLanguage(const std::string& code) override;
    void showRestartNotice() override;
    void resetStoredOrder() override;
    void registerHotkey(const hotkeys::HotkeyBinding& binding) override;
    void unregisterHotkey(int id) override;
    void registerHotkeys() override;
    void unregisterHotkeys() override;
    bool saveHotkeys() override;
    std::string hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey) override;
    std::vector<std::uint32_t> keysymsOnKey(std::uint32_t nativeScanCode) override;
    bool saveSettings() override;
};

}  // namespace optionstest
