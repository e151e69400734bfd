// One episode of a podcast feed, as read from its item. Texts are UTF-8.
#pragma once

#include <string>

namespace podcasts {

struct Episode {
    std::string title;        // entities decoded
    std::string description;  // entities decoded, HTML kept (see htmlToText)
    std::string audioUrl;     // the enclosure's url
    std::string pubDate;      // as written
    int durationSeconds = 0;  // from itunes:duration; 0 when missing or unreadable
    std::string guid;
    std::string chaptersUrl;  // the url of podcast:chapters; empty when none

    bool operator==(const Episode&) const = default;
};

}  // namespace podcasts
