// Bringing the audio output up and down, the output device choice and the report of which
// format groups this build decodes.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Window creation: configures the audio layer, opens the saved device (falling back to the
// default one) and registers the MIDI sound font. False when no device opens.
bool initAudioEngine();
// Sorts the format groups into loaded and failed ones; the report does it when first asked.
void loadPlugins();
std::string pluginReport();
int findDeviceByName(const std::string& name);
std::string deviceName(int number);
// Reopens the output on another device. When something is loaded, `reopen` (the path or URL of
// what plays) opens again there at the same position, playing or paused as it was.
bool switchOutputDevice(int number, const std::string& reopen, bool quietFailures);
void shutdownAudioEngine();

// Devices for the device menu: number and name of every enabled device, and whether it is the
// one in use.
struct DeviceEntry {
    int number;
    std::string name;
    bool checked;
};
std::vector<DeviceEntry> listOutputDevices();

}  // namespace engine
