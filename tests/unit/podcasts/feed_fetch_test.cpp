// Feeds, chapters and the directory over HTTP from a server on 127.0.0.1: what is fetched,
// what a failure reports, logins, caps and time-outs.
#include "podcasts/feed_fetch.h"

#include "support/http_test_server.h"

#include <gtest/gtest.h>

#include <future>

namespace podcasts {
namespace {

using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

// Both items have a title and an enclosure, so both become episodes; only the first carries a
// chapters link.
const char* const kFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
    "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\"><channel><title>Local Show</title>\n"
    "<item><title>One</title><enclosure url=\"http://h/1.mp3\"/><podcast:chapters url=\"http://h/1.json\"/></item>\n"
    "<item><title>Two</title><enclosure url=\"http://h/2.mp3\"/></item>\n"
    "</channel></rss>\n";

// Builds a canned answer for the test server, by default a 200 with an RSS content type.
HttpAnswer text(const std::string& body, int status = 200, const std::string& type = "application/rss+xml") {
    HttpAnswer a;
    a.status = status;
    a.body = body;
    a.contentType = type;
    return a;
}

// A plain fetch fills the channel title, the episodes and the chapters URL from the body, and
// records the status and the episode count in the diagnostics.
TEST(FeedFetch, ReadsAFeed) {
    HttpTestServer server([](const std::string&) { return text(kFeed); });
    const FeedResult r = fetchFeed(server.url("/feed.xml"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.channelTitle, "Local Show");
    ASSERT_EQ(r.episodes.size(), 2u);
    EXPECT_EQ(r.episodes[0].chaptersUrl, "http://h/1.json");
    EXPECT_EQ(r.diagnostics.httpStatus, 200);
    EXPECT_EQ(r.diagnostics.episodesExtracted, 2);
    // The first logged request must carry the program's User-Agent header.
    EXPECT_EQ(server.requestLog().at(0).find("User-Agent: Vireon/1.0") != std::string::npos, true);
}

// Each path fails in its own way; any other path gets the good feed.
TEST(FeedFetch, FailuresAndWhatTheyReport) {
    HttpTestServer server([](const std::string& path) {
        if (path == "/html") return text("<html><body>Hello</body></html>", 200, "text/html");
        if (path == "/missing") return text("<html><title>404</title></html>", 404, "text/html");
        if (path == "/empty") return text("");
        if (path == "/noaudio") return text("<rss><channel><item><title>t</title></item></channel></rss>");
        return text(kFeed);
    });
    // Each case gives the status the diagnostics must hold, 0 where no HTTP answer came, and a
    // piece of text the report must contain.
    const struct {
        std::string url;
        long status;
        const char* inReport;
    } cases[] = {
        {server.url("/html"), 200, "Response preview (first 400 chars):\n<html><body>Hello"},
        {server.url("/missing"), 404, "HTTP status: 404"},
        {server.url("/empty"), 200, "Bytes received: 0"},
        {server.url("/noaudio"), 200, "<item> tags in XML: 1\nEpisodes extracted (had audio URL + title): 0"},
        {"HTTP://127.0.0.1:" + std::to_string(server.port()) + "/feed", 0, "Error: Unsupported URL scheme"},
        {"ftp://127.0.0.1/feed", 0, "Error: Unsupported URL scheme"},
        {"http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/feed", 0, "Network error: 7 - "},
    };
    // The uppercase scheme and ftp are refused before any connection, so their status stays 0 and
    // the report shows an "Error:" line. The closed port fails at connect and is reported as
    // network error 7.
    for (const auto& c : cases) {
        const FeedResult r = fetchFeed(c.url);
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.diagnostics.httpStatus, c.status) << c.url;
        const std::string report = feedReport(c.url, r.diagnostics);
        EXPECT_NE(report.find(c.inReport), std::string::npos) << report;
    }
    // Only the four paths served by this server reached it; the closed port belongs to no server.
    EXPECT_EQ(server.requests(), 4);  // the refused schemes never reached it
}

TEST(FeedFetch, LoginAnswersTheChallengeAndStaysOnItsHost) {
    HttpTestServer other([](const std::string&) { return text(kFeed); });
    const std::string elsewhere = other.url("/moved.xml");
    // Unless a request carries exactly this Basic header, the server answers 401 with a challenge,
    // so only the right user and password get the feed.
    HttpTestServer server([&](const std::string& path, const std::string& request) {
        if (request.find("Authorization: Basic dXNlcjpzM2NyZXQ=") == std::string::npos) {
            HttpAnswer challenge = text("login", 401, "text/plain");
            challenge.extraHeaders = {"WWW-Authenticate: Basic realm=\"feeds\""};
            return challenge;
        }
        if (path == "/redirect") {
            HttpAnswer moved = text("", 302, "text/plain");
            moved.extraHeaders = {"Location: " + elsewhere};
            return moved;
        }
        return text(kFeed);
    });
    // No credentials and a wrong password both end at the challenge.
    EXPECT_FALSE(fetchFeed(server.url("/feed")).ok);
    EXPECT_FALSE(fetchFeed(server.url("/feed"), {"user", "wrong"}).ok);
    const FeedResult r = fetchFeed(server.url("/feed"), {"user", "s3cret"});
    EXPECT_TRUE(r.ok);
    // The report built from the diagnostics must not echo the password.
    EXPECT_EQ(feedReport(server.url("/feed"), r.diagnostics).find("s3cret"), std::string::npos);

    // The redirect leads to a second server and the fetch succeeds there. That server must see
    // exactly one request with no Authorization header, so the credentials stay with the host they
    // were given for.
    EXPECT_TRUE(fetchFeed(server.url("/redirect"), {"user", "s3cret"}).ok);
    ASSERT_EQ(other.requestLog().size(), 1u);
    EXPECT_EQ(other.requestLog()[0].find("Authorization"), std::string::npos) << other.requestLog()[0];
}

// The server streams a body with no Content-Length and never ends it, so only a size cap inside
// fetchFeed can stop the read; the error text says "larger than".
TEST(FeedFetch, EndlessBodyStopsAtTheCap) {
    HttpTestServer server([](const std::string&) {
        HttpAnswer a = text(std::string(1 << 20, 'x'));
        a.endless = true;
        a.contentLength = false;
        return a;
    });
    const FeedResult r = fetchFeed(server.url("/huge"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.diagnostics.errorText.find("larger than"), std::string::npos) << r.diagnostics.errorText;
}

// One path never answers and the other sends its body with 1000 ms pauses. Both must fail with a
// non-zero network error, which the report shows as 28.
TEST(FeedFetch, SilentAndDrippingServersTimeOut) {
    HttpTestServer server([](const std::string& path) {
        HttpAnswer a = text(kFeed);
        if (path == "/silent") a.silent = true;
        else a.dripMs = 1000;
        return a;
    });
    // Both fetches run at the same time on their own threads, so the test waits about one time-out
    // span instead of two.
    auto silent = std::async(std::launch::async, [&] { return fetchFeed(server.url("/silent")); });
    auto drip = std::async(std::launch::async, [&] { return fetchFeed(server.url("/drip")); });
    for (FeedResult r : {silent.get(), drip.get()}) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.diagnostics.networkError, 0);
        EXPECT_NE(feedReport("u", r.diagnostics).find("Network error: 28"), std::string::npos);
    }
}

// The server never answers, so the fetch can only return early through the token. cancel() may run
// before or after the fetch starts waiting.
TEST(FeedFetch, CancelEndsAWaitAtOnce) {
    HttpTestServer server([](const std::string&) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    net::CancelToken cancel;
    auto pending = std::async(std::launch::async, [&] { return fetchFeed(server.url("/feed"), {}, cancel); });
    cancel.cancel();
    EXPECT_FALSE(pending.get().ok);
}

TEST(FeedFetch, ChaptersAndSearch) {
    HttpTestServer server([](const std::string& path) {
        if (path == "/c.json") return text(R"({"chapters":[{"startTime":0,"title":"A"},{"startTime":30,"title":"B"}]})", 200, "application/json");
        if (path == "/bad.json") return text("{\"chapters\":[{", 200, "application/json");
        // A 404 whose body parses as chapters still yields none, so the status counts before the
        // JSON does.
        if (path == "/gone.json") return text(R"({"chapters":[{"startTime":1,"title":"Error page"}]})", 404, "application/json");
        // rfind at position 0 matches any path that starts with "/search?".
        if (path.rfind("/search?", 0) == 0)
            return text(R"({"results":[{"collectionName":"Found","feedUrl":"http://h/f","artistName":"Me"}]})", 200,
                        "text/javascript");
        return text("", 404);
    });
    const std::vector<tags::Chapter> chapters = fetchChapters(server.url("/c.json"));
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[1], (tags::Chapter{30.0, "B"}));
    EXPECT_TRUE(fetchChapters(server.url("/bad.json")).empty());
    EXPECT_TRUE(fetchChapters(server.url("/gone.json")).empty());
    EXPECT_TRUE(fetchChapters("").empty());

    // The given base replaces the directory's host. The logged request line shows spaces sent as
    // "+", "&" as %26, and fixed media and limit values; the answer is parsed even though its
    // content type is text/javascript.
    const auto results = searchItunes("http://127.0.0.1:" + std::to_string(server.port()), "news & more");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "Found");
    EXPECT_NE(server.requestLog().back().find("GET /search?term=news+%26+more&media=podcast&limit=25 "), std::string::npos);
}

}  // namespace
}  // namespace podcasts
