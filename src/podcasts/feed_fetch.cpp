/*
 * Performs podcast HTTP requests through one bounded fetch, fetchFeedText, which checks the
 * scheme, sets timeouts, a stall rate, redirects, login and a body cap, and fills diagnostics.
 * fetchFeed parses its body into episodes, while fetchChapters and searchItunes go through
 * fetchData, which keeps only 2xx bodies and hands them to their parsers.
 */
#include "podcasts/feed_fetch.h"

#include "net/http_client.h"
#include "platform/logger.h"
#include "podcasts/chapters_file.h"
#include "podcasts/feed_parser.h"

namespace podcasts {
namespace {

constexpr int kConnectTimeoutMs = 15000;
constexpr int kIdleSeconds = 30;
// Slower than this for kIdleSeconds counts as idle: a server that drips a byte now and then
// is given up like a silent one.
constexpr long kIdleBytesPerSecond = 64;
constexpr const char* kSchemeMessage = "Unsupported URL scheme (expected http:// or https://)";

bool supportedScheme(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// The body of a 2xx answer; empty for anything else.
std::string fetchData(const std::string& url, std::size_t maxBytes, const net::CancelToken& cancel) {
    // Sent without a login; the status is read back from these local diagnostics.
    FeedDiagnostics d;
    std::string body = fetchFeedText(url, {}, &d, cancel, maxBytes);
    return d.httpStatus >= 200 && d.httpStatus < 300 ? body : std::string();
}

}  // namespace

std::string fetchFeedText(const std::string& url, const Login& login, FeedDiagnostics* diagnostics,
                          const net::CancelToken& cancel, std::size_t maxBytes) {
    FeedDiagnostics scratch;
    // Callers may pass null; results then go to a local that is dropped on return.
    FeedDiagnostics& d = diagnostics ? *diagnostics : scratch;
    if (!supportedScheme(url)) {
        d.errorText = kSchemeMessage;
        return {};
    }
    net::Request request;
    request.url = url;
    request.maxBytes = maxBytes;
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = 0;
    request.stallSeconds = kIdleSeconds;
    request.stallBytesPerSecond = kIdleBytesPerSecond;
    request.maxRedirects = 10;
    request.cancel = cancel;
    request.userName = login.userName;
    request.password = login.password;
    net::Response response = net::fetch(request);
    d.httpStatus = response.status;
    // kHttpStatus still falls through to the body, so an error page is returned like a feed; only
    // transport failures record the curl code and are logged.
    if (response.outcome != net::Outcome::kOk && response.outcome != net::Outcome::kHttpStatus) {
        d.networkError = response.curlCode;
        d.errorText = response.error;
        logger::log("PODCAST", net::describe(request, response));
        return {};
    }
    d.noteBody(response.body);
    return std::move(response.body);
}

FeedResult fetchFeed(const std::string& url, const Login& login, const net::CancelToken& cancel) {
    FeedResult result;
    const std::string body = fetchFeedText(url, login, &result.diagnostics, cancel);
    // An empty body, from a failure or an empty answer, leaves ok false and no episodes.
    if (body.empty()) return result;
    ParsedFeed feed = parseFeed(body);
    result.channelTitle = std::move(feed.channelTitle);
    result.episodes = std::move(feed.episodes);
    result.diagnostics.itemTags = feed.itemTags;
    result.diagnostics.episodesExtracted = int(result.episodes.size());
    // A feed that parses but keeps no episode is not ok.
    result.ok = !result.episodes.empty();
    return result;
}

std::vector<tags::Chapter> fetchChapters(const std::string& url, const net::CancelToken& cancel) {
    // No URL means no request.
    if (url.empty()) return {};
    return parseChaptersJson(fetchData(url, kMaxChaptersBytes, cancel));
}

std::vector<PodcastSearchResult> searchItunes(const std::string& baseUrl, const std::string& term,
                                              const net::CancelToken& cancel) {
    return parseItunesResults(fetchData(itunesSearchUrl(baseUrl, term), kMaxSearchBytes, cancel));
}

}  // namespace podcasts
