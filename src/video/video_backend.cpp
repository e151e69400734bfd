/*
 * Adapts the player's free functions to the engine's backend interface, as one instance shared by
 * every caller. Each method forwards to the matching player call. play, pause and seek refuse when
 * nothing is loaded, reporting false or kRefused without touching the player.
 */
#include "video/video_backend.h"

#include "video/mpv_player.h"
#include "video/video_open.h"

#include <utility>

namespace video {

bool VideoBackend::loaded() const { return videoIsLoaded(); }
// Reports the same as loaded(), so a loaded video always counts as positioned.
bool VideoBackend::positioned() const { return videoIsLoaded(); }
bool VideoBackend::playing() const { return videoIsPlaying(); }

bool VideoBackend::play() {
    if (!videoIsLoaded()) return false;
    videoResume();
    return true;
}

bool VideoBackend::pause() {
    if (!videoIsLoaded()) return false;
    videoPause();
    return true;
}

void VideoBackend::stop() { videoStop(); }

double VideoBackend::position() const { return videoPosition(); }
double VideoBackend::length() const { return videoDuration(); }

engine::SeekOutcome VideoBackend::seek(double seconds) {
    if (!videoIsLoaded()) return engine::SeekOutcome::kRefused;
    return videoSeekAbsolute(seconds) ? engine::SeekOutcome::kDone : engine::SeekOutcome::kRefused;
}

void VideoBackend::setVolume(float volume, bool muted) {
    videoSetVolume(volume);
    videoSetMute(muted);
}

void VideoBackend::watchEnd(std::function<void()> onEnd) { setEndHandler(std::move(onEnd)); }

VideoBackend& videoBackend() {
    static VideoBackend instance;
    return instance;
}

}  // namespace video
