/*
 * Searches RadioBrowser, TuneIn and iHeartRadio, and turns a chosen hit into playable stream URLs.
 * Each DirectoryClient method builds a request URL from the base URLs it was given and fetches it
 * through get(), which attaches the client's cancel token and returns an empty body on any
 * failure. The body then goes to the matching parser. directoryUrls() fixes the RadioBrowser base
 * once per process unless it is overridden, so every client made later talks to the same server.
 * Playlist URLs found in an answer are followed by resolvePlaylistUrl, which both
 * resolveStationUrl and streamChoices use.
 */
#include "radio/directory_client.h"

#include "net/http_client.h"
#include "net/query.h"
#include "net/service_urls.h"
#include "platform/logger.h"
#include "radio/directory_answers.h"
#include "radio/playlist_text.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <random>

namespace radio {
namespace {

// Playlist resolution follows at most this many playlists; the last one found is returned as is.
constexpr int kMaxPlaylistFetches = 3;

// RadioBrowser asks its clients to choose among the servers its pool name resolves to.
constexpr const char* kRadioBrowserPool = "all.api.radio-browser.info";

// Resolves the pool name and reverse-looks up each address. Addresses with no reverse name
// (NI_NAMEREQD) are skipped, and repeated names are kept once, since several addresses can name
// one host. When the lookup fails or yields no name, the default service URL is used. Otherwise
// one name is drawn uniformly: with three hosts, the index comes from 0..2.
std::string pickRadioBrowserServer() {
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<std::string> hosts;
    if (getaddrinfo(kRadioBrowserPool, "443", &hints, &list) == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            char host[NI_MAXHOST];
            if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0 &&
                std::find(hosts.begin(), hosts.end(), host) == hosts.end())
                hosts.emplace_back(host);
        }
        // The list is freed only inside the success branch, because getaddrinfo fills it only when
        // it returns 0.
        freeaddrinfo(list);
    }
    if (hosts.empty()) return net::serviceUrl(net::Service::kRadioBrowser);
    std::random_device seed;
    return "https://" + hosts[std::uniform_int_distribution<std::size_t>(0, hosts.size() - 1)(seed)];
}


}  // namespace

// The override is checked on every call. Without one, the first call performs the blocking pick,
// and call_once makes concurrent first calls from worker threads wait for that single pick rather
// than each doing their own.
DirectoryUrls directoryUrls() {
    DirectoryUrls urls;
    if (net::serviceUrlOverridden(net::Service::kRadioBrowser)) {
        urls.radioBrowser = net::serviceUrl(net::Service::kRadioBrowser);
    } else {
        static std::once_flag once;
        static std::string picked;
        std::call_once(once, [] {
            picked = pickRadioBrowserServer();
            logger::log("RADIO", "RadioBrowser server: " + picked);
        });
        urls.radioBrowser = picked;
    }
    urls.tuneIn = net::serviceUrl(net::Service::kTuneIn);
    urls.iHeart = net::serviceUrl(net::Service::kIHeart);
    return urls;
}

// In playlist mode the body is capped at the playlist size, audio and video types are listed as
// refused, and the four playlist types are listed as allowed. How the two lists combine is decided
// inside net::fetch. A cancelled request is not logged, because the user stopped it.
std::string DirectoryClient::get(const std::string& url, bool acceptJson, bool playlist) const {
    net::Request r;
    r.url = url;
    r.cancel = cancel_;
    if (acceptJson) r.headers = {"Accept: application/json"};
    if (playlist) {
        r.maxBytes = net::kPlaylistCap;
        r.refusedTypes = {"audio/", "video/"};
        r.allowedTypes = {"audio/x-mpegurl", "audio/mpegurl", "audio/x-scpls", "audio/scpls"};
    }
    const net::Response response = net::fetch(r);
    if (!response.ok()) {
        if (response.outcome != net::Outcome::kCancelled) logger::log("RADIO", net::describe(r, response));
        return {};
    }
    return response.body;
}

std::vector<StationResult> DirectoryClient::search(StationSource source, const std::string& query,
                                                   const std::string& country) const {
    switch (source) {
    case StationSource::kRadioBrowser: return searchRadioBrowser(query, country);
    case StationSource::kTuneIn: return searchTuneIn(query);
    case StationSource::kIHeart: return searchIHeart(query);
    }
    // Reached only for a value outside the three enumerators, for example one cast from an
    // out-of-range index.
    return {};
}

// Example: with an empty name and country "Germany", the query gains
// "&country=Germany&order=clickcount&reverse=true". With both a name and a country, no order is
// requested and the server's default order applies.
std::vector<StationResult> DirectoryClient::searchRadioBrowser(const std::string& name, const std::string& country) const {
    std::string url = urls_.radioBrowser + "/json/stations/search?limit=100&hidebroken=true";
    if (!name.empty()) url += "&name=" + net::encodeQueryComponent(name);
    if (!country.empty()) {
        url += "&country=" + net::encodeQueryComponent(country);
        // A country alone lists its most listened stations first.
        if (name.empty()) url += "&order=clickcount&reverse=true";
    }
    return parseRadioBrowserStations(get(url));
}

std::vector<StationResult> DirectoryClient::searchTuneIn(const std::string& query) const {
    return parseTuneInOutlines(get(urls_.tuneIn + "/Search.ashx?query=" + net::encodeQueryComponent(query)));
}

std::vector<StationResult> DirectoryClient::searchIHeart(const std::string& query) const {
    const std::string q = net::encodeQueryComponent(query);
    std::string body = get(urls_.iHeart + "/api/v2/content/liveStations?countryCode=US&limit=20&q=" + q, true);
    // The v2 answer is kept only when it holds a "hits" key. Otherwise the v3 search is tried,
    // unless the user has already cancelled, so a stop does not start a second request. The parser
    // reads either answer shape.
    if ((body.empty() || !hasIHeartHits(body)) && !cancel_.cancelled())
        body = get(urls_.iHeart + "/api/v3/search/all?keywords=" + q + "&startIndex=0&maxRows=20", true);
    return parseIHeartStations(body);
}

std::vector<std::string> DirectoryClient::countries() const {
    return parseCountryNames(get(urls_.radioBrowser + "/json/countries?hidebroken=true&order=stationcount&reverse=true"));
}

// Example: a.pls lists b.m3u, which lists c.mp3. Fetch 1 yields b.m3u, which is a playlist, so it
// is fetched. Fetch 2 yields c.mp3, which is returned. On the third fetch, the stream found is
// returned even if it is another playlist URL. An empty body or a playlist without a stream gives
// "".
std::string DirectoryClient::resolvePlaylistUrl(const std::string& url) const {
    std::string current = url;
    for (int fetch = 1; fetch <= kMaxPlaylistFetches; ++fetch) {
        const std::string body = get(current, false, true);
        if (body.empty()) return {};
        std::string stream = firstStreamOf(body);
        if (stream.empty()) return {};
        if (!isPlaylistUrl(stream) || fetch == kMaxPlaylistFetches) return stream;
        current = std::move(stream);
    }
    return {};
}

std::string DirectoryClient::resolveStationUrl(const StationResult& result) const {
    // An empty or non-playlist URL is returned unchanged. A failed resolution falls back to the
    // original URL rather than to "".
    if (result.url.empty() || !isPlaylistUrl(result.url)) return result.url;
    std::string resolved = resolvePlaylistUrl(result.url);
    return resolved.empty() ? result.url : resolved;
}

std::vector<StreamChoice> DirectoryClient::streamChoices(const StationResult& result) const {
    std::vector<StreamChoice> choices;
    switch (result.source) {
    case StationSource::kTuneIn: {
        // A TuneIn hit's URL is fetched as a playlist and its streams are listed. A lone entry
        // that is itself a playlist is fetched once more, and its streams are appended after it.
        std::vector<StreamChoice> listed = streamListOf(get(result.url, false, true));
        if (listed.size() == 1 && isPlaylistUrl(listed[0].url)) {
            std::vector<StreamChoice> inner = streamListOf(get(listed[0].url, false, true));
            listed.insert(listed.end(), inner.begin(), inner.end());
        }
        // Playlist URLs are dropped and only the first occurrence of each URL is kept, so no
        // TuneIn choice reaches the resolving loop below as a playlist.
        for (StreamChoice& c : listed) {
            const bool seen = std::any_of(choices.begin(), choices.end(), [&](const StreamChoice& o) { return o.url == c.url; });
            if (!isPlaylistUrl(c.url) && !seen) choices.push_back(std::move(c));
        }
        break;
    }
    case StationSource::kIHeart:
        choices = parseIHeartStreams(get(urls_.iHeart + "/api/v2/content/liveStations/" +
                                         net::encodeQueryComponent(result.stationId), true));
        break;
    case StationSource::kRadioBrowser:
        if (!result.url.empty()) choices.push_back({result.url, "Stream"});
        break;
    }
    // Resolves the playlist URLs left in the iHeartRadio and RadioBrowser choices. A choice whose
    // resolution fails keeps its playlist URL.
    for (StreamChoice& c : choices) {
        if (!isPlaylistUrl(c.url)) continue;
        std::string resolved = resolvePlaylistUrl(c.url);
        if (!resolved.empty()) c.url = std::move(resolved);
    }
    return choices;
}

}  // namespace radio
