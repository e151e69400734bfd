#include "podcasts/itunes_search.h"

#include "platform/text_clean.h"

#include <nlohmann/json.hpp>

namespace podcasts {
namespace {

std::string stringField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string formEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string itunesSearchUrl(std::string_view base, std::string_view term) {
    return std::string(base) + "/search?term=" + formEncode(term) + "&media=podcast&limit=25";
}

std::vector<PodcastSearchResult> parseItunesResults(std::string_view body) {
    std::vector<PodcastSearchResult> out;
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) return out;
    const auto results = doc.find("results");
    if (results == doc.end() || !results->is_array()) return out;
    for (const nlohmann::json& item : *results) {
        if (!item.is_object()) continue;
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
