// Playing a YouTube video as audio through the player (so tempo, pitch and effects apply):
// from the cache when it is there, else downloaded into the cache first while the user waits
// (Escape cancels). With VideoMode on, the watch address goes to the video engine instead.
// What plays then stands alone in the play queue, as an entry with the video's title, id and
// channel. UI thread only.
#pragma once

#include "youtube/search_result.h"

#include <string>

namespace youtube {

// Plays `video` (its id checked: an invalid id is a failure; a typed watch address gives an id
// without a title). Says how it went. A copy: the waits below run the event loop, which may
// change the list it came from.
bool playYouTubeVideo(SearchResult video);

// The Download button: says "Downloading", then the saved file's name or the failure.
bool downloadWithAnnouncements(const SearchResult& r);

// The cache file being played, when what plays came from the cache (clearing skips it).
std::string playingCacheFile();

}  // namespace youtube
