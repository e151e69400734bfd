/*
 * Builds the directory's search URL and reads its JSON answer into name, feed URL and artist
 * triples, which the dialog then shows as rows.
 */
#include "podcasts/itunes_search.h"

#include "net/query.h"
#include "platform/text_clean.h"

#include <nlohmann/json.hpp>

namespace podcasts {
namespace {

// Empty for a missing key or a non-string value, so a number or null never throws.
std::string stringField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string itunesSearchUrl(std::string_view base, std::string_view term) {
    return net::withQuery(std::string(base) + "/search",
                          {{"term", std::string(term)}, {"media", "podcast"}, {"limit", "25"}});
}

std::vector<PodcastSearchResult> parseItunesResults(std::string_view body) {
    std::vector<PodcastSearchResult> out;
    // Parsing without exceptions: bad JSON gives a discarded value, which fails is_object and
    // returns an empty list.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) return out;
    const auto results = doc.find("results");
    if (results == doc.end() || !results->is_array()) return out;
    for (const nlohmann::json& item : *results) {
        if (!item.is_object()) continue;
        // Fields come from collectionName, feedUrl and artistName; the artist may be empty and is
        // then left out of the row.
        PodcastSearchResult r{stringField(item, "collectionName"), stringField(item, "feedUrl"),
                              stringField(item, "artistName")};
        if (!r.name.empty() && !r.feedUrl.empty()) out.push_back(std::move(r));
    }
    return out;
}

std::string searchResultRowText(const PodcastSearchResult& result) {
    std::string row = result.name;
    if (!result.artist.empty()) row += " - " + result.artist;
    return textclean::plainText(row);
}

}  // namespace podcasts
