// The directory searches and stream resolution against a local server: what each request
// asks for, the iHeartRadio fallback, playlist resolution and its limits.
#include "radio/directory_client.h"
#include "support/http_test_server.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using radio::DirectoryClient;
using radio::StationResult;
using radio::StationSource;
using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

// Builds a canned reply; by default a 200 JSON answer.
HttpAnswer answer(const std::string& body, const std::string& type = "application/json", int status = 200) {
    HttpAnswer a;
    a.status = status;
    a.contentType = type;
    a.body = body;
    return a;
}

// A server answering fixed bodies by path (query included); anything else is a 404 page.
struct Directory {
    // Keyed by the exact path with its query string, so the tests also pin the client's query
    // encoding and parameter order.
    std::map<std::string, HttpAnswer> answers;
    // The handler captures this, so answers can be filled in after construction and before the
    // client sends anything.
    HttpTestServer server{[this](const std::string& path) {
        const auto it = answers.find(path);
        return it != answers.end() ? it->second : answer("<html>404</html>", "text/html", 404);
    }};
    // Points all three directories at the one server, TuneIn under /tunein and iHeartRadio under
    // /iheart, with a default CancelToken.
    DirectoryClient client() const {
        const std::string base = server.url("");
        return DirectoryClient({base, base + "/tunein", base + "/iheart"}, net::CancelToken());
    }
    // Cuts each logged request line, such as "GET /path HTTP/1.1", down to the text between its
    // first two spaces.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const std::string& r : server.requestLog()) {
            const std::size_t sp = r.find(' ');
            out.push_back(r.substr(sp + 1, r.find(' ', sp + 1) - sp - 1));
        }
        return out;
    }
};

// Searching for "\r\n" + name + ": " matches only a whole header line, never the request line; the
// +4 skips the CRLF and the ": ". Gives "" when the header is absent.
std::string header(const std::string& request, const std::string& name) {
    const std::size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 4;
    return request.substr(from, request.find("\r\n", from) - from);
}

// Each path is checked exactly: limit and hidebroken always lead, a space becomes "+", "&" becomes
// %26, non-ASCII is percent-encoded as UTF-8, and a search with no name but a country adds
// order=clickcount&reverse=true.
TEST(DirectorySearch, RadioBrowserRequests) {
    struct Case {
        std::string name, country, path;
    };
    const std::vector<Case> cases = {
        {"jazz", "", "/json/stations/search?limit=100&hidebroken=true&name=jazz"},
        {"rock & roll", "The Netherlands",
         "/json/stations/search?limit=100&hidebroken=true&name=rock+%26+roll&country=The+Netherlands"},
        {"", "Côte d'Ivoire",
         "/json/stations/search?limit=100&hidebroken=true&country=C%C3%B4te+d%27Ivoire&order=clickcount&reverse=true"},
    };
    for (const Case& c : cases) {
        Directory d;
        d.answers[c.path] = answer(R"([{"name":"One","url":"http://s/1"},{"name":"Two","url":"http://s/2"}])");
        const auto results = d.client().search(StationSource::kRadioBrowser, c.name, c.country);
        EXPECT_EQ(results.size(), 2u) << c.path;
        // Exactly one request is sent per search.
        ASSERT_EQ(d.paths(), std::vector<std::string>{c.path});
        const std::string sent = d.server.requestLog()[0];
        // Each search carries these fixed User-Agent and Accept values.
        EXPECT_EQ(header(sent, "User-Agent"), "Vireon/1.0");
        EXPECT_EQ(header(sent, "Accept"), "*/*");
    }
}

// "France" is passed, but only the path without a country parameter has an answer; any other path
// would get the 404 page and no result.
TEST(DirectorySearch, TuneInRequestIgnoresTheCountry) {
    Directory d;
    d.answers["/tunein/Search.ashx?query=caf%C3%A9"] =
        answer(R"(<opml><body><outline type="audio" text="Café" URL="http://t/1"/></body></opml>)", "text/xml");
    const auto results = d.client().search(StationSource::kTuneIn, "café", "France");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "Café");
}

// The liveStations search goes first; the v3 search is sent only when the first gives no hits,
// whether by a JSON answer without hits or by a 500 HTML page.
TEST(DirectorySearch, IHeartAsksForJsonAndFallsBackToTheSecondSearch) {
    const std::string first = "/iheart/api/v2/content/liveStations?countryCode=US&limit=20&q=river";
    const std::string second = "/iheart/api/v3/search/all?keywords=river&startIndex=0&maxRows=20";
    const std::string hits = R"({"hits":[{"id":1,"name":"River 101","callLetters":"KRVR"}]})";
    const std::string stations = R"({"results":{"stations":[{"id":2,"name":"Second"}]}})";
    struct Case {
        std::string firstBody;
        int firstStatus;
        std::string expectedName;
        std::vector<std::string> expectedPaths;
    };
    const std::vector<Case> cases = {
        {hits, 200, "KRVR - River 101", {first}},
        {R"({"total":0})", 200, "Second", {first, second}},
        {"<html>error</html>", 500, "Second", {first, second}},
    };
    for (const Case& c : cases) {
        Directory d;
        d.answers[first] = answer(c.firstBody, "application/json", c.firstStatus);
        d.answers[second] = answer(stations);
        const auto results = d.client().search(StationSource::kIHeart, "river", "");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].name, c.expectedName);
        EXPECT_EQ(d.paths(), c.expectedPaths);
        // Every iHeartRadio request, the fallback included, asks for JSON.
        for (const std::string& sent : d.server.requestLog()) EXPECT_EQ(header(sent, "Accept"), "application/json");
    }
}

// The tune URL answers one line naming a PLS playlist, which is fetched and listed: untitled File2
// becomes "Stream 2", and File3, repeating File1's URL, is dropped.
TEST(StreamResolution, TuneInSinglePlaylistYieldsItsStreams) {
    Directory d;
    // The body holds the server's own URL, known only once the server is running.
    d.answers["/tune?id=1"] = answer(d.server.url("/station.pls") + "\n", "audio/x-mpegurl");
    d.answers["/station.pls"] =
        answer("[playlist]\nFile1=http://a/hi\nTitle1=High\nFile2=http://a/lo\nFile3=http://a/hi\n", "audio/x-scpls");
    StationResult r;
    r.source = StationSource::kTuneIn;
    r.url = d.server.url("/tune?id=1");
    const auto choices = d.client().streamChoices(r);
    std::string got;
    for (const auto& c : choices) got += c.label + "=" + c.url + ";";
    EXPECT_EQ(got, "High=http://a/hi;Stream 2=http://a/lo;");
}

// A station's streams come from liveStations/<stationId>; the pls_stream entry is fetched and
// replaced by its File1 while keeping the "PLS" label, and Shoutcast still comes first.
TEST(StreamResolution, IHeartStationStreamsAndPlaylistsResolved) {
    Directory d;
    d.answers["/iheart/api/v2/content/liveStations/4410"] = answer(
        R"({"hits":[{"streams":{"shoutcast_stream":"http://i/live","pls_stream":")" + d.server.url("/i.pls") + R"("}}]})");
    d.answers["/i.pls"] = answer("[playlist]\nFile1=http://i/from-pls\n", "audio/x-scpls");
    StationResult r;
    r.source = StationSource::kIHeart;
    r.stationId = "4410";
    const auto choices = d.client().streamChoices(r);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].url, "http://i/live");
    EXPECT_EQ(choices[1].url, "http://i/from-pls");
    EXPECT_EQ(choices[1].label, "PLS");
    EXPECT_EQ(header(d.server.requestLog()[0], "Accept"), "application/json");
}

// Each case gives a playlist URL, what resolvePlaylistUrl must return, and how many requests it
// may send.
TEST(StreamResolution, PlaylistChainsAndHostileAnswers) {
    Directory d;
    const std::string base = d.server.url("");
    d.answers["/a.pls"] = answer("[playlist]\nFile1=" + base + "/b.m3u\n", "audio/x-scpls");
    d.answers["/b.m3u"] = answer(base + "/a.pls\n", "audio/x-mpegurl");
    d.answers["/one.m3u"] = answer("#EXTM3U\nhttp://final/stream\n", "audio/x-mpegurl");
    d.answers["/local.pls"] = answer("[playlist]\nFile1=file:///etc/x.pls\n", "audio/x-scpls");
    // This answer sends no Content-Length and never ends; resolution must return after its one
    // request instead of reading forever.
    HttpAnswer endless = answer(std::string(4096, 'A'), "audio/mpeg");
    endless.contentLength = false;
    endless.endless = true;
    d.answers["/radio.pls"] = endless;
    // Over 300 KiB of spaces come before the only URL.
    HttpAnswer huge = answer(std::string(300 * 1024, ' ') + "http://late/\n", "text/plain");
    d.answers["/huge.m3u"] = huge;
    struct Case {
        std::string path;
        std::string resolved;
        std::size_t fetches;
    };
    const std::vector<Case> cases = {
        {"/one.m3u", "http://final/stream", 1},
        {"/a.pls", base + "/b.m3u", 3},  // A -> B -> A -> B: the third playlist found is returned unresolved
        {"/local.pls", "", 1},           // file:// names a playlist too, and is never read
        {"/radio.pls", "", 1},           // streams audio: stops at once
        {"/huge.m3u", "", 1},            // past the playlist cap
        {"/missing.pls", "", 1},
    };
    for (const Case& c : cases) {
        // The server and its log are shared by all cases, so counting from the size before the
        // call isolates each case's requests.
        const std::size_t before = d.server.requestLog().size();
        EXPECT_EQ(d.client().resolvePlaylistUrl(base + c.path), c.resolved) << c.path;
        EXPECT_EQ(d.server.requestLog().size() - before, c.fetches) << c.path;
    }
    // resolveStationUrl gives the resolved stream when resolution works, keeps the station URL
    // when it fails, and leaves a URL that names no playlist as it is.
    StationResult r;
    r.url = base + "/radio.pls";
    EXPECT_EQ(d.client().resolveStationUrl(r), base + "/radio.pls");  // kept when resolution fails
    r.url = base + "/one.m3u";
    EXPECT_EQ(d.client().resolveStationUrl(r), "http://final/stream");
    r.url = "http://direct/stream.mp3";
    EXPECT_EQ(d.client().resolveStationUrl(r), "http://direct/stream.mp3");
}

// A token cancelled before the client is built must stop both search and countries before any
// request reaches the server.
TEST(StreamResolution, CancelledClientAsksNothing) {
    Directory d;
    net::CancelToken cancel;
    cancel.cancel();
    const std::string base = d.server.url("");
    DirectoryClient client({base, base, base}, cancel);
    EXPECT_TRUE(client.search(StationSource::kIHeart, "x", "").empty());
    EXPECT_TRUE(client.countries().empty());
    EXPECT_TRUE(d.server.requestLog().empty());
}

}  // namespace
