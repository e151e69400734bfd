// One entry of the play queue: where the media is, and what the source that queued it knows.
//
// `location` (a local path or a URL) is the entry's identity: playlist files, the saved queue
// and the single-instance hand-off carry it and nothing else, bookmarks and remembered
// positions are keyed by it, and two entries are equal when their locations are. The title and
// the source data are optional; where present, the Playlist Manager, the window caption and
// the track announcement use the title in place of the file name.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace playlist {

// What a subsystem knows about an entry it queued. Every field is optional ("" or 0 = none).
struct EntrySource {
    enum class Kind { kNone, kRadio, kPodcast, kYouTube };
    Kind kind = Kind::kNone;
    std::string id;           // station id, episode guid, YouTube video id
    std::string name;         // radio station name, podcast (feed) title, YouTube channel
    std::string date;         // podcast episode date, as the feed writes it
    std::string chaptersUrl;  // podcast chapters file
    // A media URL resolved from the location (a YouTube stream, a station's redirect), opened
    // in place of the location until it expires.
    std::string streamUrl;
    std::int64_t streamExpiresAt = 0;  // Unix seconds; 0 = does not expire
};

struct QueueEntry {
    std::string location;
    std::string title;  // display title ("" = none: the file name is shown)
    EntrySource source;

    QueueEntry() = default;
    // A bare path or URL is an entry: implicit, so lists of locations build queues directly.
    QueueEntry(std::string where) : location(std::move(where)) {}
    QueueEntry(const char* where) : location(where) {}
    QueueEntry(std::string where, std::string displayTitle)
        : location(std::move(where)), title(std::move(displayTitle)) {}

    // Compared and ordered by location alone (byte by byte).
    friend bool operator==(const QueueEntry& a, const QueueEntry& b) { return a.location == b.location; }
    friend auto operator<=>(const QueueEntry& a, const QueueEntry& b) { return a.location <=> b.location; }
};

using Items = std::vector<QueueEntry>;

// The entry's title when it has one, else the file name of its location.
std::string_view displayName(const QueueEntry& entry);

// What to open for the entry at `nowUnixSeconds`: its stream URL while that is set and has not
// expired, else its location.
const std::string& openLocation(const QueueEntry& entry, std::int64_t nowUnixSeconds);

// The locations of `items`, in order (what files and the saved queue hold).
std::vector<std::string> locations(const Items& items);

}  // namespace playlist
