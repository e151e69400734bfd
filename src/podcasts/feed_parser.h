// A podcast feed (RSS 2.0 with the itunes: and podcast: extensions) read into its channel
// title and episodes. Items are taken in the feed's order; an item is kept only when it is
// complete (its end tag was read) and has both a title and an enclosure URL.
#pragma once

#include "podcasts/episode.h"

#include <string>
#include <string_view>
#include <vector>

namespace podcasts {

struct ParsedFeed {
    std::string channelTitle;        // the channel's own title; empty when it has none
    std::vector<Episode> episodes;
    int itemTags = 0;                // items met, kept or not
};

ParsedFeed parseFeed(std::string_view body);

// itunes:duration: "h:m:s", "m:s" or a number of seconds (its leading digits); 0 for anything
// else and for values that do not fit.
int parseDuration(std::string_view text);

// The character references and the five XML entities (and "&nbsp;") decoded, as feeds that
// escape their CDATA sections twice expect.
std::string decodeEntities(std::string_view text);

}  // namespace podcasts
