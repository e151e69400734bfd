/*
 * Hands a location to the mpv player and takes it back, keeping the engine's opening flag, mode
 * and videoActive flag in step. start() is the single path for both a full video and sound alone.
 * It releases an audio stream, starts the player, shows or hides the picture through the window's
 * hooks, loads the media, applies volume and mute, attaches the video backend and seeks to a
 * remembered position. installEngineHooks wires these functions into the engine and the YouTube
 * stream player.
 */
#include "video/video_open.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/path_text.h"
#include "platform/speech_queue.h"
#include "playlist/media_types.h"
#include "storage/settings.h"
#include "video/mpv_library.h"
#include "video/mpv_player.h"
#include "video/video_backend.h"
#include "youtube/addresses.h"
#include "youtube/playback.h"

#include <utility>

namespace video {
namespace {

using i18n::tr;

PictureHooks& pictureHooks() {
    static PictureHooks instance;
    return instance;
}

// Matches a substring anywhere in the text, so 'youtube.com/watch', 'youtube.com/playlist' or
// 'youtu.be/' in any position counts, while a channel page does not.
bool isYouTubeAddress(const std::string& url) {
    auto follows = [&url](std::string_view host, std::string_view rest) {
        return url.find(std::string(host) + std::string(rest)) != std::string::npos;
    };
    return follows(youtube::kWebHost, "/watch") || follows(youtube::kWebHost, "/playlist") ||
           follows(youtube::kShortHost, "/");
}

void refresh() {
    engine::hooks().refreshWindowTitle();
    engine::hooks().refreshStatusBar();
}

// The hide hook runs only when a picture was marked as shown, but the flag is cleared in every
// case.
void hidePicture() {
    engine::PlaybackEngine& e = engine::engine();
    if (e.videoActive && pictureHooks().hide) pictureHooks().hide();
    e.videoActive = false;
}

// With `picture` off, failures are not said: the caller has another way to play.
bool start(const std::string& location, bool picture) {
    engine::PlaybackEngine& e = engine::engine();
    const bool isUrl = pathtext::isUrl(location);
    // Set for the whole open and cleared on every return path below.
    e.opening = true;
    // A playing audio stream is released before the player starts.
    if (e.mode == engine::kModeAudio) engine::releaseCurrentStream();
    if (!startPlayer()) {
        e.opening = false;
        if (picture) speech::speak(tr("Failed to initialize video engine"), true);
        return false;
    }
    if (!picture) {
        hidePicture();
    } else if (drawsPicture() && !e.videoActive) {
        if (!pictureHooks().show || !pictureHooks().show()) {
            e.opening = false;
            speech::speak(tr("Failed to initialize video engine"), true);
            return false;
        }
        e.videoActive = true;
    }
    // The choice holds for every later item, so each open makes its own.
    videoSetPictureEnabled(picture);
    // On a load failure, the picture shown above is hidden again and the title and status bar are
    // refreshed.
    if (!loadMedia(location)) {
        e.opening = false;
        hidePicture();
        if (picture) speech::speak(tr(isUrl ? "Failed to load video URL" : "Failed to load video"), true);
        refresh();
        return false;
    }
    videoSetVolume(storage::settings().playback.volume);
    videoSetMute(e.muted);
    engine::attachBackend(videoBackend());
    e.mode = engine::kModeVideo;
    // Only local files clear the live flag; a URL keeps whatever the engine set.
    if (!isUrl) e.isLive = false;
    // Where this item was left the last time, when it is remembered.
    const double resume = engine::hooks().getResumePosition(location);
    // Zero or below means nothing is remembered, and playback starts at the beginning.
    if (resume > 0) videoSeekAbsolute(resume);
    e.opening = false;
    refresh();
    return true;
}

}  // namespace

void setPictureHooks(PictureHooks hooks) { pictureHooks() = std::move(hooks); }

// Also requires libmpv to be loadable, so without the library this gives false even for a video
// extension.
bool isVideoFile(const std::string& path) {
    return !pathtext::isUrl(path) && engine::isVideoPlayerExtension(path) && isLibmpvAvailable();
}

bool playsVideo(const std::string& location) {
    // Local paths go through isVideoFile; an address plays here only when it is a YouTube one.
    if (!pathtext::isUrl(location)) return isVideoFile(location);
    return isYouTubeAddress(location) && isLibmpvAvailable();
}

bool startVideo(const std::string& location) { return start(location, true); }

bool startSoundOnly(const std::string& url) { return start(url, false); }

void videoStop() {
    engine::PlaybackEngine& e = engine::engine();
    videoStopPlayer();
    hidePicture();
    // The mode is reset only when it was video, so an audio mode is left untouched.
    if (e.mode == engine::kModeVideo) e.mode = engine::kModeNone;
}

void installEngineHooks() {
    engine::EngineHooks& h = engine::hooks();
    h.playsVideo = playsVideo;
    h.openVideo = startVideo;
    // Detaches the end handler before stopping, so no end callback stays attached to the closed
    // item.
    h.closeVideo = [] {
        setEndHandler(nullptr);
        videoStop();
    };
    h.videoLoadError = lastLoadError;
    youtube::setStreamPlayer({isLibmpvAvailable, startSoundOnly});
}

}  // namespace video
