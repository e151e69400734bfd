// An episode as a play-queue entry: its audio URL, shown by its title, with what the queue
// keeps of where it came from (feed, date, guid, chapters file).
#pragma once

#include "playlist/queue_entry.h"
#include "podcasts/episode.h"

#include <string>

namespace podcasts {

playlist::QueueEntry queueEntry(const Episode& episode, const std::string& feedName);

}  // namespace podcasts
