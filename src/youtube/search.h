// The two search back-ends (the Data API when the user has a key, else the tool), paging, and
// playlist expansion. Everything here works on copies, so it runs on any thread.
#pragma once

#include "net/cancel_token.h"
#include "youtube/search_result.h"

#include <string>
#include <vector>

namespace youtube {

// The page token that marks "the tool back-end has more".
inline constexpr const char* kToolPageToken = "ytdlp";
// Rows the tool back-end asks for per page.
inline constexpr int kToolPageSize = 50;

struct SearchRequest {
    std::string query;
    std::string pageToken;             // empty for the first page
    int toolCount = 0;                 // rows the tool back-end has asked for so far
    std::vector<std::string> knownIds; // ids already listed (the tool's later pages repeat them)
    std::string apiKey;                // empty: no Data API
    std::string apiBase;               // the Data API's base URL; empty: the service's own
};

struct SearchPage {
    bool ok = false;
    SearchResults rows;         // the new rows only
    std::string nextPageToken;  // empty: no further page
    int toolCount = 0;          // the request's, or what the tool was asked for now
};

// With a key, the Data API first; its failure on the first page falls back to the tool, on a
// later page ends paging. The tool's first page asks for 50 rows (more follow when 50 came),
// each later page for 50 more than before, keeping only ids not listed yet.
SearchPage searchYouTube(const SearchRequest& request, const net::CancelToken& cancel);

SearchPage searchByTool(const std::string& query, int count, const net::CancelToken& cancel);
// Every entry of a playlist at once (no further page).
SearchPage expandPlaylist(const std::string& playlistId, const net::CancelToken& cancel);

}  // namespace youtube
