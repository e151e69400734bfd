// The texts the Podcasts dialog makes of an episode: its row in the episode list and its
// description as plain text for the description box.
#pragma once

#include "podcasts/episode.h"

#include <string>
#include <string_view>

namespace podcasts {

// An HTML description as plain text with line breaks (LF): <br> a line break, </p> a blank
// line, </div> a line break, other tags removed, the common entities decoded, at most one
// blank line in a row.
std::string htmlToText(std::string_view description);

// The row of the episode list: the title, the date part of pubDate in parentheses
// ("Mon, 01 Jan 2024 10:00:00 GMT" gives "(01 Jan 2024)"), then " - " and the start of the
// description as plain text (at most 150 characters, longer ones cut to 147 and "...").
std::string episodeRowText(const Episode& episode);

}  // namespace podcasts
