/*
 * Small helpers that read a QueueEntry: the name to show, what to open at a given moment, and the
 * bare locations of a list.
 */
#include "playlist/queue_entry.h"

#include "platform/path_text.h"

namespace playlist {

std::string_view displayName(const QueueEntry& entry) {
    // The view points into the entry, so it stays valid only as long as the entry lives unchanged.
    return entry.title.empty() ? pathtext::fileName(entry.location) : std::string_view(entry.title);
}

const std::string& openLocation(const QueueEntry& entry, std::int64_t nowUnixSeconds) {
    const EntrySource& s = entry.source;
    // Example: an expiry of 1000 opens the stream URL at 999 and the location from 1000 on.
    const bool fresh = s.streamExpiresAt == 0 || nowUnixSeconds < s.streamExpiresAt;
    return !s.streamUrl.empty() && fresh ? s.streamUrl : entry.location;
}

std::vector<std::string> locations(const Items& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const QueueEntry& e : items) out.push_back(e.location);
    return out;
}

}  // namespace playlist
