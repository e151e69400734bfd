// One row of the YouTube result list, and the readers that make rows from the tool's JSON
// lines and from a Data API answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace youtube {

struct SearchResult {
    std::string videoId;   // valid (isValidVideoId), never empty
    std::string title;     // never empty
    std::string channel;   // may be empty
    std::string duration;  // as the back-end gives it ("3:32"); may be empty

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};
using SearchResults = std::vector<SearchResult>;

// The tool's --dump-json output: one JSON object per line. Lines that are empty, do not begin
// with '{', are no JSON object, or give no valid id or no title are skipped.
SearchResults parseToolLines(std::string_view output);

// A Data API search answer. `ok` is false when the body is no JSON object or has no "items"
// array; `nextPageToken` is the top-level "nextPageToken" string (empty when absent).
struct ApiPage {
    bool ok = false;
    SearchResults rows;
    std::string nextPageToken;
};
ApiPage parseApiBody(std::string_view body);

// The list line: title, " - " + channel when there is one, " [" + duration + "]" when there is one.
std::string resultLine(const SearchResult& r);

}  // namespace youtube
