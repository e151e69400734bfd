/*
 * Sends one blocking search request to the YouTube Data API through the program's HTTP client and
 * turns the parsed body into a SearchPage.
 */
#include "youtube/api_search.h"

#include "net/http_client.h"
#include "net/service_urls.h"
#include "platform/logger.h"

namespace youtube {
namespace {

// The 15,000 ms serve as both the connect limit and the limit on the whole request.
constexpr int kTimeoutMs = 15000;
// 2 << 20 is 2,097,152 bytes, the cap on the response body.
constexpr std::size_t kMaxBody = 2u << 20;

}  // namespace

SearchPage searchByApi(const std::string& base, const std::string& query, const std::string& apiKey, const std::string& pageToken,
                       const net::CancelToken& cancel) {
    net::Request request;
    request.url = (base.empty() ? net::serviceUrl(net::Service::kYouTubeApi) : base) + "/search";
    request.query = {{"part", "snippet"}, {"type", "video"}, {"maxResults", "25"}, {"q", query}, {"key", apiKey}};
    // The first page is requested without a token; later pages pass the token the previous page
    // returned.
    if (!pageToken.empty()) request.query.emplace_back("pageToken", pageToken);
    request.headers = {"Accept: application/json"};
    request.maxBytes = kMaxBody;
    request.totalTimeoutMs = kTimeoutMs;
    request.connectTimeoutMs = kTimeoutMs;
    request.cancel = cancel;
    const net::Response response = net::fetch(request);
    SearchPage page;
    // An empty body, whatever the cause, returns the default-constructed page after logging.
    if (response.body.empty()) {
        // describe() leaves the query (and with it the key) out.
        logger::log("YT", "YouTube search: " + net::describe(request, response));
        return page;
    }
    const ApiPage api = parseApiBody(response.body);
    // A well-formed reply with no rows still counts as not ok.
    page.ok = api.ok && !api.rows.empty();
    page.rows = api.rows;
    page.nextPageToken = api.nextPageToken;
    return page;
}

}  // namespace youtube
