/*
 * Gathers the live playback state from the engine, the audio and video layers, the recorder and
 * the settings into StatusInputs and TitleInputs. It passes them to the window-free text builders
 * and pushes the results into the main window. The title reader is a module-level hook set through
 * setTitleReader, and refreshWindowTitle consults it only for a current item that is not video.
 * Both refreshers return at once while no main window exists.
 */
#include "shell/status_refresh.h"

#include "audio/audio.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/status_text.h"
#include "recording/recorder.h"
#include "storage/settings.h"
#include "video/mpv_player.h"

namespace shell {
namespace {

// Empty until setTitleReader runs; while it is empty, tagTitleMissing keeps its default of true,
// so the caption falls back to entry titles and file names.
std::function<TitleReading()> titleReader;

// Any activity value other than playing, paused or stopped becomes kNone.
PlayState stateOf(audio::Handle stream) {
    switch (audio::channelIsActive(stream)) {
    case audio::Active::kPlaying: return PlayState::kPlaying;
    case audio::Active::kPaused: return PlayState::kPaused;
    case audio::Active::kStopped: return PlayState::kStopped;
    default: return PlayState::kNone;
    }
}

}  // namespace

void setTitleReader(std::function<TitleReading()> reader) { titleReader = std::move(reader); }

void refreshStatusBar() {
    MainWindow* w = mainWindow();
    const engine::PlaybackEngine& e = engine::engine();
    if (!w) return;
    StatusInputs in;
    in.volume = storage::settings().playback.volume;
    in.recording = recording::isRecording();
    // Waiting for a server is shown as such; any other open in progress leaves the bar alone.
    in.connecting = !e.connecting.empty();
    // Returns before touching the window, so the bar keeps its previous texts while an open or
    // play-item step is under way without a server being awaited.
    if (!in.connecting && (e.opening || e.playItemBusy)) return;
    // The bitrate and VBR flag come from the tag stream; a missing tag stream or a failed
    // attribute read leaves them at 0 and false.
    if (!in.connecting && e.mode != engine::kModeVideo && e.outputStream != 0) {
        in.hasStream = true;
        in.position = engine::currentPosition();
        in.duration = engine::currentLength();
        in.state = stateOf(e.outputStream);
        float kbps = 0, vbr = 0;
        if (e.tagStream != 0 && audio::channelGetAttribute(e.tagStream, audio::Attrib::kBitrate, kbps)) in.bitrateKbps = int(kbps);
        in.vbr = e.tagStream != 0 && audio::channelGetAttribute(e.tagStream, audio::Attrib::kVbr, vbr) && vbr > 0;
    }
    if (!in.connecting && e.mode == engine::kModeVideo) {
        in.video = true;
        in.videoShown = e.videoActive;
        in.hasStream = video::videoIsLoaded();
        in.position = video::videoPosition();
        in.duration = video::videoDuration();
        // A player that is neither playing nor paused reports kNone, which buildStatusTexts shows
        // as Stopped.
        in.state = video::videoIsPlaying() ? PlayState::kPlaying
                   : video::videoIsPaused() ? PlayState::kPaused
                                            : PlayState::kNone;
    }
    const StatusTexts t = buildStatusTexts(in);
    w->setStatusTexts(qs(t.time), qs(t.volume), qs(t.state));
}

void refreshWindowTitle() {
    MainWindow* w = mainWindow();
    if (!w) return;
    const playlist::Playlist& q = playlist::queue();
    TitleInputs in;
    in.showTitleInWindow = storage::settings().playback.showTitleInWindow;
    in.video = engine::engine().mode == engine::kModeVideo;
    if (in.video) in.videoTitle = video::videoMediaTitle();
    if (in.showTitleInWindow) in.connectingTo = engine::engine().connecting;
    if (const playlist::QueueEntry* item = q.currentItem()) {
        in.hasCurrentItem = true;
        in.currentItem = item->location;
        in.currentItemTitle = item->title;
    }
    // In video mode the reader is skipped, because buildWindowTitle uses the video engine's media
    // title there.
    if (titleReader && in.hasCurrentItem && !in.video) {
        const TitleReading r = titleReader();
        in.tagTitle = r.text;
        in.tagTitleMissing = r.missing;
    }
    const QString caption = qs(buildWindowTitle(in));
    // The caption is set only when it differs, so repeated refreshes with the same state do not
    // touch the window title.
    if (w->windowTitle() != caption) w->setWindowTitle(caption);
}

}  // namespace shell
