/*
 * Builds a queue entry at a given location, tagged as YouTube, carrying the video's id, title and
 * channel.
 */
#include "youtube/video_entry.h"

namespace youtube {

playlist::QueueEntry queueEntry(const SearchResult& video, const std::string& location) {
    playlist::QueueEntry entry(location, video.title);
    entry.source.kind = playlist::EntrySource::Kind::kYouTube;
    entry.source.id = video.videoId;
    entry.source.name = video.channel;
    return entry;
}

}  // namespace youtube
