// Playing a YouTube video as audio through the player (so tempo, pitch and effects apply):
// from the cache when it is there, else downloaded into the cache first while the user waits
// (Escape cancels). With VideoMode on, the watch address goes to the video engine instead.
// UI thread only.
#pragma once

#include "youtube/search_result.h"

#include <string>

namespace youtube {

// Plays `id` (checked: an invalid id is a failure). Says how it went.
bool playYouTubeVideo(const std::string& id);

// The Download button: says "Downloading", then the saved file's name or the failure.
bool downloadWithAnnouncements(const SearchResult& r);

// The cache file being played, when what plays came from the cache (clearing skips it).
std::string playingCacheFile();

}  // namespace youtube
