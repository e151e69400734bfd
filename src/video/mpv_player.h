// The single libmpv player: created on the first video, configured, watched by one event thread
// and destroyed at exit. The event thread only stores the reported position and state and
// reports the end of the item; every other call to libmpv is made on the UI thread.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

struct mpv_handle;

namespace video {

// What the player is configured with, read from the settings and the environment when it is
// created.
struct PlayerOptions {
    std::string videoOutput;  // "libmpv" (the render API draws the picture) or "null"
    std::string hwdec;        // "auto" or "no"
    std::string audioOutput;  // "" (libmpv's choice) or "null"
    double volumeMax = 100;   // percent
    std::string toolPath;     // yt-dlp for libmpv's address resolver; "" when none
    std::string screenshotDir;
};
PlayerOptions currentPlayerOptions();

// Creates, configures and initialises the player and starts its event thread; true at once when
// it exists, false when the library is unavailable or libmpv refuses.
bool startPlayer();
bool startPlayer(const PlayerOptions& options);
bool hasPlayer();
// The handle, for the picture's render context (UI thread); null without a player.
mpv_handle* playerHandle();
// Whether the picture is drawn through the render API (else no picture is drawn at all).
bool drawsPicture();

// Loads a path or address and waits (without freezing the window) until libmpv has opened it
// or given up: true when it plays.
bool loadMedia(const std::string& pathOrUrl);

void videoPause();
void videoResume();
void videoTogglePause();
void videoSeekRelative(double seconds);
// False when libmpv refused the seek.
bool videoSeekAbsolute(double seconds);
// Stops the player (the item is unloaded); position and duration read 0.
void videoStopPlayer();
void videoSetVolume(float volume);  // 1.0 = 100 %
void videoSetMute(bool muted);
void videoSetPictureEnabled(bool enabled);

double videoPosition();
double videoDuration();
bool videoIsPaused();
bool videoIsPlaying();
bool videoIsLoaded();  // an item is loaded (not idle)
std::string videoMediaTitle();

// A property read as text; "" when it does not exist or there is no player.
std::string propertyText(const char* name);
bool setPropertyText(const char* name, const char* value);
// A command; its libmpv status (0 = done), or -1 without a player.
int runCommand(std::initializer_list<const char*> args);

// Called from the event thread, once per loaded item, when it plays to its end. Empty: none.
void setEndHandler(std::function<void()> onEnd);

// The picture drew a frame of the loaded item (UI thread): the first after each open is
// written to the log with the time it took.
void noteFrameDrawn();

// Exit: the render context is freed first through `beforeDestroy` (on the UI thread), then the
// event thread is stopped (waiting at most 3 s) and the player destroyed.
void shutdownVideo(const std::function<void()>& beforeDestroy = {});

}  // namespace video
