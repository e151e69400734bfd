/*
 * Builds a snapshot of the player for the desktop's media controls from the playback settings, the
 * queue's current entry, the engine and the current track's tags. It keeps no state and is read
 * fresh on each call.
 */
#include "shell/media_player_state.h"

#include "engine/playback_engine.h"
#include "engine/track_info/track_info.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "shell/track_facts.h"
#include "storage/settings.h"

namespace shell {

hotkeys::MediaPlayerState mediaPlayerState() {
    using Status = hotkeys::MediaPlayerState::Status;
    hotkeys::MediaPlayerState s;
    const storage::Settings::Playback& playback = storage::settings().playback;
    // Tempo is a percentage on top of the rate: tempo 10 with rate 1.0 gives 1.1.
    s.rate = (1.0 + playback.tempo / 100.0) * playback.rate;
    s.volume = engine::effectiveVolume();
    const playlist::QueueEntry* item = playlist::queue().currentItem();
    if (item) s.url = item->location;
    const engine::PlaybackEngine& e = engine::engine();
    s.hasTrack = e.outputStream != 0 && item;
    // Without an output stream or a queue entry, only rate, volume and the URL (when there is an
    // entry) are filled in.
    if (!s.hasTrack) return s;
    s.status = engine::isPlaying() ? Status::kPlaying : engine::isPaused() ? Status::kPaused : Status::kStopped;
    s.position = engine::currentPosition();
    s.length = engine::currentLength();
    const trackinfo::PlainTags tags = trackinfo::plainTags(currentTrackFacts());
    s.title = tags.title.empty() ? std::string(playlist::displayName(*item)) : tags.title;
    s.artist = tags.artist;
    s.album = tags.album;
    return s;
}

}  // namespace shell
