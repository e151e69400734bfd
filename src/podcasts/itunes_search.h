// The iTunes podcast directory: the search request and its answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace podcasts {

struct PodcastSearchResult {
    std::string name;
    std::string feedUrl;
    std::string artist;

    bool operator==(const PodcastSearchResult&) const = default;
};

// The search URL for `term` under `base` (the service's scheme and host, no trailing slash):
// base + "/search?term=" + the term form-encoded + "&media=podcast&limit=25".
std::string itunesSearchUrl(std::string_view base, std::string_view term);

// The results of a search answer that have both a name and a feed URL, in order.
std::vector<PodcastSearchResult> parseItunesResults(std::string_view body);

// The row of a result in the list: the name, then " - " and the artist when there is one.
std::string searchResultRowText(const PodcastSearchResult& result);

}  // namespace podcasts
