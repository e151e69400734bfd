// What the Options dialog needs from the rest of the program, as one small interface: the
// dialog reads the settings record, and every effect beyond the record (switching the device,
// the volume, file types, effects, the audio buffer, the language, the global hotkeys, saving)
// goes through these ports. The shell provides the real ones (shell/options_ports.h); tests
// record the calls.
#pragma once

#include "platform/hotkeys/hotkey_set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace options {

struct DeviceChoice {
    int number;        // the audio layer's device number (from 1)
    std::string name;
    bool isDefault;    // the system's default device
};

class OptionsPorts {
public:
    virtual ~OptionsPorts() = default;

    // ---- Output device ----
    // The enabled output devices, in device-number order.
    virtual std::vector<DeviceChoice> outputDevices() = 0;
    // The device in use: its number, or -1 for the system's default device.
    virtual int currentDevice() = 0;
    // Moves the output to device `number`, which the dialog listed as `name`. False when it
    // failed; a device that is gone (no longer `name`) is not tried and the output stays put.
    virtual bool switchOutputDevice(int number, const std::string& name) = 0;

    // ---- Playback ----
    virtual void refreshWindowTitle() = 0;
    // The player's volume as a factor (1.0 = 100 %), and setting it at once.
    virtual float volume() = 0;
    virtual void setVolume(float volume) = 0;
    // The volume method follows Advanced LegacyVolume at once.
    virtual void setLegacyVolume(bool on) = 0;

    // ---- File types ----
    virtual void registerFileTypes() = 0;
    virtual void unregisterFileTypes() = 0;

    // ---- Effects ----
    // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2, applied at once.
    virtual void setReverbAlgorithm(int algorithm) = 0;
    // DSP effect `group` 1 (Echo) .. 7 (3D audio) switched on or off at once.
    virtual void setDspEffectEnabled(int group, bool on) = 0;
    // Decodes `path` and makes it the convolution reverb's response; false when it could not.
    virtual bool loadImpulseResponse(const std::string& path) = 0;

    // ---- Audio layer ----
    // Buffer length and update period in ms, for the streams opened from now on.
    virtual void setAudioBuffer(int bufferMs, int updatePeriodMs) = 0;

    // ---- Language ----
    // Switches the UI language ("en" or "fr") and translates the menu bar again at once.
    virtual void changeLanguage(const std::string& code) = 0;
    // The box that says the change fully applies after a restart, owned by the open dialog.
    virtual void showRestartNotice() = 0;

    // ---- Lists ----
    // The stored orders of radio favorites and podcast subscriptions back to alphabetical.
    virtual void resetStoredOrder() = 0;

    // ---- Global hotkeys (the set itself is hotkeys::hotkeySet()) ----
    // One binding grabbed under its id, or released; the media keys are not touched.
    virtual void registerHotkey(const hotkeys::HotkeyBinding& binding) = 0;
    virtual void unregisterHotkey(int id) = 0;
    // Every grab at once, the media keys included (the "Enable global hotkeys" box).
    virtual void registerHotkeys() = 0;
    virtual void unregisterHotkeys() = 0;
    virtual bool saveHotkeys() = 0;
    // The display text of a combination with the keyboard layout in use ("Ctrl+Alt+P").
    virtual std::string hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey) = 0;
    // The keysyms on the physical key of a key press (its native scan code), without Shift
    // first, from the keyboard layout in use; empty when the layout cannot be read.
    virtual std::vector<std::uint32_t> keysymsOnKey(std::uint32_t nativeScanCode) = 0;

    // ---- The settings file ----
    virtual bool saveSettings() = 0;
};

}  // namespace options
