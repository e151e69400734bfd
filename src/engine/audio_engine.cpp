/*
 * Brings the audio layer up and down and manages the output device. initAudioEngine sets buffer
 * and network options, then opens the device saved by name. If that fails it falls back to the
 * default device (-1) and clears the saved name. switchOutputDevice releases the current item,
 * frees and reinitialises the layer, and reopens the item through openMedia at its old position.
 * The format report is filled lazily from a fixed table.
 */
#include "engine/audio_engine.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/ui_bridge.h"
#include "storage/settings.h"
#include "tempo/tempo_processor.h"

namespace engine {
namespace {

// Every init asks for this rate, both at start and after a device switch.
constexpr int kOutputRate = 44100;

// The format groups in load order, under the names of the format plugins they stand for.
struct FormatGroup {
    const char* name;
    const char* group;
};
// Each entry pairs the plugin name shown in the report with the group name queried from the audio
// layer.
constexpr FormatGroup kFormatGroups[] = {
    {"bassflac.dll", "flac"}, {"bassopus.dll", "opus"}, {"basswma.dll", "wma"},
    {"basswv.dll", "wavpack"}, {"bassape.dll", "ape"},   {"bassalac.dll", "alac"},
    {"bassmidi.dll", "midi"},  {"basscd.dll", "cd"},     {"bassdsd.dll", "dsd"},
    {"basshls.dll", "hls"},    {"bassmix.dll", "mix"},   {"bass_aac.dll", "aac"},
};

// {"flac", "opus"} gives "flac, opus"; an empty list gives "(none)".
std::string joinOrNone(const std::vector<std::string>& names) {
    if (names.empty()) return "(none)";
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void loadSoundFont() {
    PlaybackEngine& e = engine();
    // Any previous font is freed before loading, so repeated calls keep at most one font handle.
    if (e.soundFont != 0) {
        audio::midiFontFree(e.soundFont);
        e.soundFont = 0;
    }
    const auto& midi = storage::settings().midi;
    // The voice limit is set even when no font path is configured.
    audio::setConfig(audio::Config::kMidiVoices, midi.maxVoices);
    if (midi.soundFont.empty()) return;
    e.soundFont = audio::midiFontInit(midi.soundFont);
    if (e.soundFont != 0) audio::midiStreamSetFont(0, e.soundFont);
}

void showInitFailure() {
    ui::messageBox(i18n::tr("Failed to initialize BASS audio library."), ui::Icon::kError);
}

}  // namespace

bool initAudioEngine() {
    auto& s = storage::settings();
    PlaybackEngine& e = engine();
    audio::setConfig(audio::Config::kBufferMs, s.advanced.bufferSize);
    audio::setConfig(audio::Config::kUpdatePeriodMs, s.advanced.updatePeriod);
    audio::setConfig(audio::Config::kVolumeCurveLog, 1);

    e.deviceNumber = findDeviceByName(s.playback.deviceName);
    if (!audio::init(e.deviceNumber, kOutputRate)) {
        // The default device is tried once. When the saved device already was the default, there
        // is nothing left to fall back to.
        if (e.deviceNumber == -1 || !audio::init(-1, kOutputRate)) {
            showInitFailure();
            return false;
        }
        e.deviceNumber = -1;
        s.playback.deviceName.clear();
    }
    loadSoundFont();
    audio::setUserAgent("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
    audio::setConfig(audio::Config::kNetTimeoutMs, 30000);
    audio::setConfig(audio::Config::kNetBufferMs, 10000);
    audio::setConfig(audio::Config::kNetPrebufferPct, 50);
    return true;
}

void loadPlugins() {
    PlaybackEngine& e = engine();
    e.loadedPlugins.clear();
    e.failedPlugins.clear();
    for (const auto& g : kFormatGroups)
        (audio::formatGroupAvailable(g.group) ? e.loadedPlugins : e.failedPlugins).push_back(g.name);
}

std::string pluginReport() {
    // The groups are looked at when the report is first asked for, not at start: finding out
    // whether MIDI plays loads FluidSynth.
    const PlaybackEngine& e = engine();
    // Empty lists mean not sorted yet. loadPlugins puts each of the twelve table entries in one
    // list, so this runs at most once.
    if (e.loadedPlugins.empty() && e.failedPlugins.empty()) loadPlugins();
    return "Loaded: " + joinOrNone(e.loadedPlugins) + "\nFailed: " + joinOrNone(e.failedPlugins);
}

int findDeviceByName(const std::string& name) {
    if (name.empty()) return -1;
    audio::DeviceInfo info;
    // Device numbers start at 1 and the scan stops at the first number the layer doesn't know;
    // only an enabled device with an exact name match counts.
    for (int n = 1; audio::getDeviceInfo(n, info); ++n)
        if ((info.flags & audio::kDeviceEnabled) && info.name == name) return n;
    return -1;
}

std::string deviceName(int number) {
    audio::DeviceInfo info;
    // The default (-1) has no name. An empty saved name therefore maps back to -1 in
    // findDeviceByName.
    if (number <= 0 || !audio::getDeviceInfo(number, info)) return {};
    return info.name;
}

std::vector<DeviceEntry> listOutputDevices() {
    std::vector<DeviceEntry> out;
    const int current = engine().deviceNumber;
    audio::DeviceInfo info;
    for (int n = 1; audio::getDeviceInfo(n, info); ++n) {
        if (!(info.flags & audio::kDeviceEnabled)) continue;
        // While the default (-1) is in use, the device flagged as default gets the check mark
        // instead.
        const bool checked = n == current || (current == -1 && (info.flags & audio::kDeviceDefault));
        out.push_back({n, info.name, checked});
    }
    return out;
}

bool switchOutputDevice(int number, const std::string& reopen, bool quietFailures) {
    PlaybackEngine& e = engine();
    auto& s = storage::settings();
    bool wasPlaying = false;
    double position = 0.0;
    std::string item;
    // The playing state and position are read before releaseCurrentStream, because the release
    // zeroes the output handle.
    if (e.outputStream != 0) {
        wasPlaying = audio::channelIsActive(e.outputStream) == audio::Active::kPlaying;
        if (auto* p = tempo::currentTempoProcessor(); p->hasStream()) position = p->getPosition();
        item = reopen;
        releaseCurrentStream();
    }
    audio::free();
    if (!audio::init(number, kOutputRate)) {
        // A failed switch returns false even when the default device then opens. The old item is
        // not reopened in that case.
        if (number != -1 && audio::init(-1, kOutputRate)) {
            e.deviceNumber = -1;
            s.playback.deviceName.clear();
        }
        return false;
    }
    e.deviceNumber = number;
    s.playback.deviceName = deviceName(number);
    if (!item.empty() && openMedia(item, quietFailures) == OpenResult::kOpened && e.outputStream != 0) {
        // openMedia starts playing and may apply a resume position. This call overrides that
        // position with the one saved here, then pauses if the item was paused before.
        tempo::currentTempoProcessor()->setPosition(position);
        if (!wasPlaying) audio::channelPause(e.outputStream);
        hooks().refreshStatusBar();
        hooks().refreshWindowTitle();
    }
    return true;
}

void shutdownAudioEngine() {
    PlaybackEngine& e = engine();
    // The stream is released before the sound font and before the layer itself is freed.
    releaseCurrentStream();
    if (e.soundFont != 0) audio::midiFontFree(e.soundFont);
    e.soundFont = 0;
    e.tagStream = 0;
    e.bitrate = 0;
    audio::free();
}

}  // namespace engine
