// The YouTube Data API v3 search, over the program's HTTP client.
#pragma once

#include "youtube/search.h"

#include <atomic>
#include <string>

namespace youtube {

// One page of results for `query` (25 rows); `ok` only when rows came back.
SearchPage searchByApi(const std::string& query, const std::string& apiKey, const std::string& pageToken,
                       const std::atomic<bool>* cancel);

}  // namespace youtube
