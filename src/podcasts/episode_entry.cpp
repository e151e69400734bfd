/*
 * Builds a play-queue entry for an episode: its audio URL titled by the episode, marked as a
 * podcast source with the feed name, guid, date and chapters URL.
 */
#include "podcasts/episode_entry.h"

namespace podcasts {

playlist::QueueEntry queueEntry(const Episode& episode, const std::string& feedName) {
    playlist::QueueEntry entry(episode.audioUrl, episode.title);
    entry.source.kind = playlist::EntrySource::Kind::kPodcast;
    entry.source.id = episode.guid;
    entry.source.name = feedName;
    entry.source.date = episode.pubDate;
    entry.source.chaptersUrl = episode.chaptersUrl;
    return entry;
}

}  // namespace podcasts
