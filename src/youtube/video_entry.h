// A YouTube video as a play-queue entry: what is opened for it (its cached audio, or its watch
// address when it goes to the video engine), shown by its title, with its id and channel.
#pragma once

#include "playlist/queue_entry.h"
#include "youtube/search_result.h"

#include <string>

namespace youtube {

playlist::QueueEntry queueEntry(const SearchResult& video, const std::string& location);

}  // namespace youtube
