// Handing a video file or a video address over from the opening of items to the player, and
// taking it back: the engine's mode and picture state, the picture shown or hidden through the
// window's hooks, the failure texts.
#pragma once

#include <functional>
#include <string>

namespace video {

// What the window does for the player (installed by the shell; none installed: no picture).
struct PictureHooks {
    // Shows the picture's surface in the window, sized for video; false when it cannot be
    // drawn (no usable OpenGL).
    std::function<bool()> show;
    // Hides it and gives the window its small size back.
    std::function<void()> hide;
};
void setPictureHooks(PictureHooks hooks);

// A local file with a video extension, or a YouTube watch, playlist or short address, while
// the library is available.
bool isVideoFile(const std::string& path);
bool playsVideo(const std::string& location);

// The hand-off: true when the player plays it (mode video, the picture shown).
bool startVideo(const std::string& location);
// A video address's sound alone, no picture shown (a picture still shown is hidden): true when
// it plays (mode video). A failure is not said (the caller has another way to play it).
bool startSoundOnly(const std::string& url);
// Stops the player, hides the picture and leaves video mode.
void videoStop();

// Installs the above into the engine's hooks, and the sound-only start as YouTube's stream
// player.
void installEngineHooks();

}  // namespace video
