// The player core: the output device and format report, the stream handles of what plays,
// the transport state and the chapter list. Used on the UI thread only; the audio layer's
// threads reach it by posting messages to the main window.
#pragma once

#include "audio/audio.h"
#include "engine/tags/chapter.h"
#include "platform/wiring_hook.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum Mode : int { kModeNone = 0, kModeAudio = 1, kModeVideo = 2 };

struct PlaybackEngine {
    // Output device and format groups.
    int deviceNumber = -1;  // -1 = the default device
    std::vector<std::string> loadedPlugins;
    std::vector<std::string> failedPlugins;
    audio::MidiFont soundFont = 0;

    // What plays.
    int mode = kModeNone;
    bool videoActive = false;
    audio::Handle sourceStream = 0;  // 0 when none, or when the output stream owns it
    audio::Handle outputStream = 0;  // 0 = nothing loaded
    audio::Handle tagStream = 0;     // the source, kept for tags, bitrate and chapters
    audio::Handle endSync = 0;
    audio::Handle metaSync = 0;
    audio::Handle downloadSync = 0;
    bool isLive = false;
    bool opening = false;
    std::string connecting;  // the URL being connected to while an open waits for it
    bool playItemBusy = false;
    // A seek past the end left the item paused at its length: an end reported now is stale
    // (the refill reached the end before the seek parked it) and must not start the next item.
    bool parkedAtEnd = false;
    float sourceRate = 44100.0f;
    int bitrate = 0;  // kbps at open

    // Not saved: every run starts unmuted. The volume itself is the Volume setting.
    bool muted = false;

    std::vector<tags::Chapter> chapters;
    // A ready list (a podcast episode's chapters file) for the next open, which takes it
    // instead of reading chapters from the stream.
    std::vector<tags::Chapter> suppliedChapters;
    bool chaptersSupplied = false;
};

// Installs `chapters` for the item about to be opened (nothing when the list is empty).
void setChapters(std::vector<tags::Chapter> chapters);

PlaybackEngine& engine();

// What the engine asks of the layers above it. The shell installs these at start; calling one
// left unset is a wiring fault (platform/wiring_hook.h).
struct EngineHooks {
    wiring::Hook<void()> refreshStatusBar {"refreshStatusBar"};
    wiring::Hook<void()> refreshWindowTitle {"refreshWindowTitle"};
    // Where the item at this path was left, in seconds (0 = from the start).
    wiring::Hook<double(const std::string&)> getResumePosition {"getResumePosition"};
    wiring::Hook<void()> saveSettings {"saveSettings"};
    wiring::Hook<void(bool)> setShuffleCheck {"setShuffleCheck"};  // the Shuffle menu item's check mark
    // Runs `work` off the UI thread while the user waits, saying `startedText` when that takes
    // more than about a second: true when it finished, false when it was cancelled (Escape, or
    // the window closing). `cancel` is then called on the UI thread to make the work stop
    // early; the work may still be running, so it owns everything it touches. The one optional
    // hook: without it the work runs right here.
    std::function<bool(std::function<void()> work, std::function<void()> cancel, const std::string& startedText)>
        waitForWork;
    // The video player: whether a path or address goes to it (false while its library cannot
    // be loaded: a video file then gets the warning), the hand-off (true when it plays),
    // stopping it and hiding its picture before an item of another kind opens, and why its
    // library could not be loaded ("" when nothing is known).
    wiring::Hook<bool(const std::string&)> playsVideo {"playsVideo"};
    wiring::Hook<bool(const std::string&)> openVideo {"openVideo"};
    wiring::Hook<void()> closeVideo {"closeVideo"};
    wiring::Hook<std::string()> videoLoadError {"videoLoadError"};
};
EngineHooks& hooks();

}  // namespace engine
