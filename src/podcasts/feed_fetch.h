// Podcast requests over HTTP: feeds (with an optional login), chapter files and the iTunes
// directory search. Each call blocks until the answer is read, so callers run it on a worker
// thread; `cancel` stops it from another thread.
#pragma once

#include "engine/tags/chapter.h"
#include "net/cancel_token.h"
#include "podcasts/episode.h"
#include "podcasts/feed_report.h"
#include "podcasts/itunes_search.h"

#include <string>
#include <vector>

namespace podcasts {

// Body caps.
constexpr std::size_t kMaxFeedBytes = 64u << 20;
constexpr std::size_t kMaxChaptersBytes = 1u << 20;
constexpr std::size_t kMaxSearchBytes = 4u << 20;

struct Login {
    std::string userName;
    std::string password;
};

// The body of `url`, empty on failure. Only "http://" and "https://" URLs are asked for (the
// scheme written in lower case), also through redirects. `diagnostics` (may be null) receives
// the status, the error and the start of the body; an error page is a body like any other.
std::string fetchFeedText(const std::string& url, const Login& login, FeedDiagnostics* diagnostics,
                          const net::CancelToken& cancel = {}, std::size_t maxBytes = kMaxFeedBytes);

struct FeedResult {
    bool ok = false;                 // at least one episode
    std::string channelTitle;
    std::vector<Episode> episodes;
    FeedDiagnostics diagnostics;
};

// Fetches and reads a feed.
FeedResult fetchFeed(const std::string& url, const Login& login = {}, const net::CancelToken& cancel = {});

// The chapters of a chapters file; none when it cannot be fetched or read.
std::vector<tags::Chapter> fetchChapters(const std::string& url, const net::CancelToken& cancel = {});

// Searches the directory at `baseUrl` (net::serviceUrl(kITunes) in the program).
std::vector<PodcastSearchResult> searchItunes(const std::string& baseUrl, const std::string& term,
                                              const net::CancelToken& cancel = {});

}  // namespace podcasts
