// OPML subscription lists: read (outlines at any depth) and written (OPML 2.0, UTF-8).
#pragma once

#include "storage/database.h"

#include <string>
#include <string_view>
#include <vector>

namespace podcasts {

struct OpmlEntry {
    std::string name;  // the outline's text, else its title; may be empty
    std::string url;   // xmlUrl (or xmlurl)
};

// Files above this size are not read.
constexpr std::size_t kMaxOpmlBytes = 10 * 1024 * 1024;

// Every outline with a feed URL, in document order.
std::vector<OpmlEntry> parseOpml(std::string_view bytes);
// The same for the file at `path`; none when it cannot be read, is empty or too large.
std::vector<OpmlEntry> readOpmlFile(const std::string& path);

// The OPML document listing `subscriptions` in their order, with a UTF-8 byte-order mark and
// LF line ends.
std::string opmlText(const std::vector<db::PodcastSubscription>& subscriptions);

}  // namespace podcasts
