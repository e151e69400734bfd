// Playing a YouTube video as audio through the player (so tempo, pitch and effects apply):
// from the cache when it is there; else, when the video engine can play it, its sound streams
// at once while the audio downloads in the background, and playback moves to the downloaded
// file when it is ready; else it is downloaded into the cache first while the user waits
// (Escape cancels). With VideoMode on, the watch address goes to the video engine instead.
// What plays then stands alone in the play queue, as an entry with the video's title, id and
// channel. UI thread only.
#pragma once

#include "youtube/search_result.h"

#include <functional>
#include <string>

namespace youtube {

// The video engine as the player of a video's sound while its audio downloads (installed by
// the video module; without it, videos are downloaded first, then played).
struct StreamPlayer {
    std::function<bool()> available;
    // Plays the address's sound without a picture; true when it plays.
    std::function<bool(const std::string& url)> play;
};
void setStreamPlayer(StreamPlayer player);

// Plays `video` (its id checked: an invalid id is a failure; a typed watch address gives an id
// without a title). Says how it went. A copy: the waits below run the event loop, which may
// change the list it came from.
bool playYouTubeVideo(SearchResult video);

// Message 1029: the audio of video `id` is in the cache. When that video still streams (no
// other video or item was chosen since), playback moves to the cached file, through the audio
// chain with its effects.
void switchToCachedAudio(const std::string& id);

// Where the cached audio starts when playback moves to it from a stream that stood at
// `streamPosition` seconds: one second or less starts again from the beginning, more goes on
// from the same place.
double switchPosition(double streamPosition);

// The Download button: says "Downloading", then the saved file's name or the failure.
bool downloadWithAnnouncements(const SearchResult& r);

// The cache file being played, when what plays came from the cache (clearing skips it).
std::string playingCacheFile();

}  // namespace youtube
