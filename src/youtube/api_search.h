// The YouTube Data API v3 search, over the program's HTTP client.
#pragma once

#include "net/cancel_token.h"
#include "youtube/search.h"

#include <string>

namespace youtube {

// One page of results for `query` (25 rows) from the API at `base` (empty: the service's own
// address); `ok` only when rows came back.
SearchPage searchByApi(const std::string& base, const std::string& query, const std::string& apiKey, const std::string& pageToken,
                       const net::CancelToken& cancel);

}  // namespace youtube
