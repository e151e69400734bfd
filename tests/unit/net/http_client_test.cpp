// The HTTP client against servers on 127.0.0.1: what it sends, how each kind of answer ends,
// redirects, caps, time-outs and cancellation.
#include "net/http_client.h"
#include "net/service_urls.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using net::Outcome;
using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

// Builds a plain answer with a status, Content-Type and body. Other HttpAnswer fields keep their
// defaults, which the outcome cases then change one at a time.
HttpAnswer text(const std::string& body, int status = 200, const std::string& type = "application/json") {
    HttpAnswer a;
    a.status = status;
    a.contentType = type;
    a.body = body;
    return a;
}

// A redirect carries an empty text/html body plus the Location header. It is 302 by default, while
// the hop chain uses 301, so both codes get followed.
HttpAnswer redirectTo(const std::string& location, int status = 302) {
    HttpAnswer a = text("", status, "text/html");
    a.extraHeaders = {"Location: " + location};
    return a;
}

// Casting to unsigned char before std::tolower keeps bytes above 0x7F, as in UTF-8 text, within
// the range tolower accepts.
std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of a header in a raw request ("" when absent); names compared ignoring case.
std::string headerValue(const std::string& request, const std::string& name) {
    // Reads until the blank "\r" line that ends the headers (getline drops the '\n' but keeps the
    // '\r'). A body line that looks like a header is therefore never read.
    std::istringstream in(request);
    std::string line;
    std::vector<std::string> values;
    while (std::getline(in, line) && line != "\r") {
        // rfind(..., 0) == 0 is a prefix test. The ':' in the prefix keeps "Accept" from matching
        // a header such as "Accept-Encoding".
        if (lowerCase(line).rfind(lowerCase(name) + ":", 0) == 0) {
            // The value starts after the name and its colon. This uses the requested name's
            // length, which equals the header's because the prefix matched.
            std::string v = line.substr(name.size() + 1);
            while (!v.empty() && (v.front() == ' ')) v.erase(0, 1);
            while (!v.empty() && (v.back() == '\r')) v.pop_back();
            values.push_back(v);
        }
    }
    std::string joined;
    // Repeated headers are joined with "|". A request carrying both the default and a caller's
    // Accept would read as two values and fail the comparison, rather than pass on the first.
    for (const auto& v : values) joined += (joined.empty() ? "" : "|") + v;
    return joined;
}

// The request line ends at the first CRLF; a request with no CRLF gives the whole text.
std::string requestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

TEST(HttpClient, SendsUserAgentAcceptHeadersAndEncodedQuery) {
    HttpTestServer server([](const std::string&) { return text("{}"); });
    struct Case {
        std::vector<std::string> headers;
        std::string expectedAccept;
    };
    const std::vector<Case> cases = {
        {{}, "*/*"},
        {{"Accept: application/json"}, "application/json"},  // replaces the default, never both
        {{"accept: text/xml", "X-Extra: 1"}, "text/xml"},
    };
    for (const Case& c : cases) {
        net::Request r;
        r.url = server.url("/search");
        // A '&' inside a value and a non-ASCII letter both have to be escaped; an unescaped '&'
        // would split the value into another parameter.
        r.query = {{"q", "rock & roll"}, {"lang", "é"}};
        r.headers = c.headers;
        const net::Response resp = net::fetch(r);
        ASSERT_TRUE(resp.ok()) << resp.error;
        const std::string sent = server.requestLog().back();
        // Spaces become '+', '&' becomes %26, and 'é' becomes its two UTF-8 bytes C3 A9, each
        // escaped.
        EXPECT_EQ(requestLine(sent), "GET /search?q=rock+%26+roll&lang=%C3%A9 HTTP/1.1");
        EXPECT_EQ(headerValue(sent, "User-Agent"), "Vireon/1.0");
        EXPECT_EQ(headerValue(sent, "Accept"), c.expectedAccept);
    }
    // This runs after the loop, so it checks the last case's request: a header other than Accept
    // is passed through unchanged.
    EXPECT_EQ(headerValue(server.requestLog().back(), "X-Extra"), "1");
}

TEST(HttpClient, PostsFormAndJsonBodies) {
    HttpTestServer server([](const std::string&) { return text("{\"ok\":true}"); });
    struct Case {
        net::PostBody body;
    };
    const std::vector<Case> cases = {
        {{"application/x-www-form-urlencoded", net::formEncode({{"name", "a b"}, {"x", "&"}})}},
        {{"application/json", R"({"query":"jazz"})"}},
    };
    for (const Case& c : cases) {
        net::Request r;
        // The URL already has a query, and the POST keeps it on the request line.
        r.url = server.url("/post?fixed=1");
        r.post = c.body;
        const net::Response resp = net::fetch(r);
        ASSERT_TRUE(resp.ok()) << resp.error;
        EXPECT_EQ(resp.body, "{\"ok\":true}");
        const std::string sent = server.requestLog().back();
        EXPECT_EQ(requestLine(sent), "POST /post?fixed=1 HTTP/1.1");
        EXPECT_EQ(headerValue(sent, "Content-Type"), c.body.contentType);
        // Everything after the blank line ending the headers must equal the data byte for byte.
        EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), c.body.data);
    }
    // formEncode follows the same rules as the query: "a b" gives "a+b" and "&" gives "%26".
    EXPECT_EQ(net::formEncode({{"name", "a b"}, {"x", "&"}}), "name=a+b&x=%26");
}

TEST(HttpClient, EachKindOfAnswerEndsAsItsOutcome) {
    // 5000 bytes is over the 4096-byte cap used by most cases below.
    const std::string big(5000, 'x');
    HttpTestServer server([&](const std::string& path) {
        if (path == "/ok") return text("hello");
        if (path == "/404") return text("<html>Not here</html>", 404, "text/html");
        if (path == "/500") return text("<html>Oops</html>", 500, "text/html");
        if (path == "/big") return text(big);
        if (path == "/big-unannounced") {
            HttpAnswer a = text(big);
            // Without Content-Length the size is only known while reading, so the cap must still
            // stop the body partway.
            a.contentLength = false;
            return a;
        }
        if (path == "/endless") {
            HttpAnswer a = text(std::string(8192, 'e'));
            a.contentLength = false;
            // These never-ending answers are expected to end as too large or refused, which has to
            // happen before the 1000 ms total time-out does.
            a.endless = true;
            return a;
        }
        if (path == "/endless-audio") {
            HttpAnswer a = text(std::string(8192, 'a'), 200, "audio/mpeg");
            a.contentLength = false;
            a.endless = true;
            return a;
        }
        if (path == "/playlist") return text("[playlist]\nFile1=http://x/\n", 200, "audio/x-scpls");
        if (path == "/silent") {
            HttpAnswer a;
            a.silent = true;
            return a;
        }
        if (path == "/drip") {
            HttpAnswer a = text(std::string(200, 'd'));
            a.dripMs = 50;
            return a;
        }
        if (path == "/stall") {
            HttpAnswer a = text(std::string(100, 's'));
            a.stallAfter = 10;
            return a;
        }
        return text("", 404);
    });
    struct Case {
        std::string url;
        std::size_t cap;
        std::vector<std::string> refusedTypes;
        std::vector<std::string> allowedTypes;
        Outcome expected;
        long status;
        std::string body;
    };
    // A URL on the port from closedPort; the connection fails, ending as kFailed with status 0.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/";
    // Columns are URL, byte cap, refused and allowed types, outcome, status and body. "/ok" with
    // cap 5 passes because "hello" is exactly 5 bytes. "/playlist" (audio/x-scpls) matches the
    // refused "audio/" yet is fetched because it is allowed, while "/endless-audio" (audio/mpeg)
    // stays refused under the same allowance. Status errors keep their body. Too large, refused
    // and timed-out answers drop it, and answers that never sent headers report status 0.
    const std::vector<Case> cases = {
        {server.url("/ok"), 4096, {}, {}, Outcome::kOk, 200, "hello"},
        {server.url("/ok"), 5, {}, {}, Outcome::kOk, 200, "hello"},  // exactly at the cap
        {server.url("/ok"), 4096, {"audio/"}, {}, Outcome::kOk, 200, "hello"},
        {server.url("/404"), 4096, {}, {}, Outcome::kHttpStatus, 404, "<html>Not here</html>"},
        {server.url("/500"), 4096, {}, {}, Outcome::kHttpStatus, 500, "<html>Oops</html>"},
        {server.url("/big"), 4096, {}, {}, Outcome::kTooLarge, 200, ""},
        {server.url("/big-unannounced"), 4096, {}, {}, Outcome::kTooLarge, 200, ""},
        {server.url("/endless"), 64 * 1024, {}, {}, Outcome::kTooLarge, 200, ""},
        {server.url("/endless-audio"), 64 * 1024, {"audio/"}, {}, Outcome::kRefusedType, 200, ""},
        {server.url("/endless-audio"), 64 * 1024, {"audio/"}, {"audio/x-scpls"}, Outcome::kRefusedType, 200, ""},
        {server.url("/playlist"), 4096, {"audio/"}, {"audio/x-scpls"}, Outcome::kOk, 200, "[playlist]\nFile1=http://x/\n"},
        {server.url("/silent"), 4096, {}, {}, Outcome::kTimedOut, 0, ""},
        {server.url("/drip"), 4096, {}, {}, Outcome::kTimedOut, 200, ""},
        {server.url("/stall"), 4096, {}, {}, Outcome::kTimedOut, 200, ""},
        {dead, 4096, {}, {}, Outcome::kFailed, 0, ""},
        {"file:///etc/hostname", 4096, {}, {}, Outcome::kFailed, 0, ""},
        {"ftp://127.0.0.1/x.pls", 4096, {}, {}, Outcome::kFailed, 0, ""},
        {"not a url", 4096, {}, {}, Outcome::kFailed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        net::Request r;
        r.url = c.url;
        r.maxBytes = c.cap;
        r.refusedTypes = c.refusedTypes;
        r.allowedTypes = c.allowedTypes;
        // One second bounds every case, so silent, dripping and stalling answers end as timed out.
        // The drip and stall cases still report 200 because headers arrived first.
        r.totalTimeoutMs = 1000;
        const net::Response resp = net::fetch(r);
        EXPECT_EQ(resp.outcome, c.expected) << resp.error;
        EXPECT_EQ(resp.status, c.status);
        EXPECT_EQ(resp.body, c.body);
        // Only kOk counts as ok, and every other outcome must carry an error text.
        EXPECT_EQ(resp.ok(), c.expected == Outcome::kOk);
        EXPECT_EQ(resp.error.empty(), c.expected == Outcome::kOk);
    }
}

TEST(HttpClient, FollowsRedirectsOverHttpOnlyAndWithinTheLimit) {
    // The handler needs the server's own port for the FTP redirect. The server is built with the
    // handler, so a pointer is captured and set just after construction, before any request
    // arrives.
    HttpTestServer* self = nullptr;
    HttpTestServer server([&](const std::string& path) {
        if (path == "/target") return text("arrived");
        if (path.rfind("/hop/", 0) == 0) {
            // The number after the five-character "/hop/" counts hops left. "/hop/9" goes through
            // 8 down to 0 and then to "/target": ten redirects in all.
            const int left = std::atoi(path.c_str() + 5);
            return left == 0 ? redirectTo("/target") : redirectTo("/hop/" + std::to_string(left - 1), 301);
        }
        if (path == "/to-file") return redirectTo("file:///etc/hostname");
        // An FTP client would wait here for a greeting that never comes: a time-out, not a refusal.
        if (path == "/to-ftp") return redirectTo("ftp://127.0.0.1:" + std::to_string(self->port()) + "/x");
        if (path == "/loop-a") return redirectTo("/loop-b");
        if (path == "/loop-b") return redirectTo("/loop-a");
        return text("", 404);
    });
    self = &server;
    struct Case {
        std::string path;
        Outcome expected;
        int curlCode;
        std::string body;
    };
    // curlCode holds the library's own result code, so each failure is told apart by cause.
    // "/loop-a" never reaches a target and is cut off by the same ten-redirect limit.
    const std::vector<Case> cases = {
        {"/hop/0", Outcome::kOk, CURLE_OK, "arrived"},
        {"/hop/9", Outcome::kOk, CURLE_OK, "arrived"},                // ten redirects: the limit
        {"/hop/10", Outcome::kFailed, CURLE_TOO_MANY_REDIRECTS, ""},  // eleven: one too many
        {"/loop-a", Outcome::kFailed, CURLE_TOO_MANY_REDIRECTS, ""},
        {"/to-file", Outcome::kFailed, CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"/to-ftp", Outcome::kFailed, CURLE_UNSUPPORTED_PROTOCOL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        net::Request r;
        r.url = server.url(c.path);
        r.totalTimeoutMs = 2000;
        const net::Response resp = net::fetch(r);
        EXPECT_EQ(resp.outcome, c.expected) << resp.error;
        EXPECT_EQ(resp.curlCode, c.curlCode) << resp.error;
        EXPECT_EQ(resp.body, c.body);
        if (c.expected == Outcome::kOk) {
            // finalUrl is where the redirects ended, not the URL asked for.
            EXPECT_EQ(resp.finalUrl, server.url("/target"));
        }
    }
}

TEST(HttpClient, CancelFromAnotherThreadEndsAWaitingRequest) {
    // The silent answer never responds, so the fetch can end only by time-out or cancellation.
    HttpTestServer server([](const std::string&) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    net::Request r;
    r.url = server.url("/never");
    r.totalTimeoutMs = 60000;  // were the token ignored, the request would end as timed out
    // The thread holds a copy of the token, and cancelling that copy must reach the fetch, so
    // copies share one cancel state. After 200 ms the request is already waiting on the server.
    std::thread canceller([token = r.cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        token.cancel();
    });
    const net::Response resp = net::fetch(r);
    // Joined before the checks, so the thread has finished with its token either way.
    canceller.join();
    EXPECT_EQ(resp.outcome, Outcome::kCancelled);
    EXPECT_TRUE(resp.body.empty());

    // A token already set stops the request before anything is sent.
    net::Request early;
    early.url = server.url("/never");
    early.cancel.cancel();
    EXPECT_EQ(net::fetch(early).outcome, Outcome::kCancelled);
}

TEST(HttpClient, DownloadWritesTheBodyToAFileAndReportsProgress) {
    std::string body(300 * 1024, '\0');
    // The byte i*7 cycles through all 256 values because 7 is odd. Zeros and high bytes appear, so
    // any text handling or truncation at a zero byte shows as a mismatch.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    HttpTestServer server([&](const std::string& path) {
        if (path == "/missing") return text("<html>gone</html>", 404, "text/html");
        return text(body, 200, "audio/mpeg");
    });
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/episode.mp3";

    net::Request r;
    r.url = server.url("/episode.mp3");
    // With maxBytes and totalTimeoutMs both 0, the 300 KiB body is still expected to arrive, so 0
    // lifts the cap and the total limit here. stallSeconds still bounds a stalled transfer.
    r.maxBytes = 0;
    r.totalTimeoutMs = 0;
    r.stallSeconds = 10;
    std::uint64_t lastReceived = 0, lastTotal = 0;
    bool monotonic = true;
    // Keeps the last values seen and whether received ever went down between callbacks.
    r.progress = [&](std::uint64_t received, std::uint64_t total) {
        monotonic = monotonic && received >= lastReceived;
        lastReceived = received;
        lastTotal = total;
    };
    const net::Response resp = net::download(r, path);
    ASSERT_TRUE(resp.ok()) << resp.error;
    // download writes the body into the file and leaves resp.body empty.
    EXPECT_TRUE(resp.body.empty());
    EXPECT_EQ(testsupport::readFile(path), body);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(lastReceived, body.size());
    // The total is the announced size, and the final callback has seen every byte.
    EXPECT_EQ(lastTotal, body.size());

    r.url = server.url("/missing");
    // An error status ends a download as kHttpStatus, as it does for fetch.
    EXPECT_EQ(net::download(r, path).outcome, Outcome::kHttpStatus);
    // A folder that does not exist is not created; the download fails as kFailed.
    EXPECT_EQ(net::download(r, dir.path() + "/no/such/folder/x.mp3").outcome, Outcome::kFailed);
}

TEST(HttpClient, QueryEncodingWorksOnWholeCharacters) {
    struct Case {
        std::string in, out;
    };
    // Encoding works on UTF-8 bytes, so each byte of a multi-byte character gets its own %XX.
    // Letters, digits and "-._~" pass through, while '+', '=', '/' and '?' are escaped so they
    // cannot be read as query syntax.
    const std::vector<Case> cases = {
        {"rock & roll", "rock+%26+roll"},
        {"é", "%C3%A9"},
        {"\xF0\x9F\x8E\xB5", "%F0%9F%8E%B5"},  // a four-byte character stays four escapes
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b=c/d?", "a%2Bb%3Dc%2Fd%3F"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(net::encodeQueryComponent(c.in), c.out) << c.in;
    // withQuery appends with '&' when the URL already has a query, and returns the URL unchanged
    // for an empty list.
    EXPECT_EQ(net::withQuery("http://h/p?x=1", {{"q", "a b"}}), "http://h/p?x=1&q=a+b");
    EXPECT_EQ(net::withQuery("http://h/p", {}), "http://h/p");
}

TEST(HttpClient, LogLineLeavesTheQueryOut) {
    net::Request r;
    // The secret sits both in the URL's own query and in r.query; neither may appear in the line.
    r.url = "http://127.0.0.1:1/search?key=SECRET";
    r.query = {{"key", "SECRET2"}};
    net::Response resp;
    resp.outcome = Outcome::kHttpStatus;
    resp.status = 403;
    resp.error = "HTTP status 403";
    const std::string line = net::describe(r, resp);
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    // The URL without its query, and the status, must still be in the line.
    EXPECT_NE(line.find("http://127.0.0.1:1/search"), std::string::npos) << line;
    EXPECT_NE(line.find("403"), std::string::npos) << line;
}

TEST(ServiceUrls, EnvironmentReplacesTheDefault) {
    ::setenv("VIREON_URL_TUNEIN", "http://127.0.0.1:9/base/", 1);
    ::unsetenv("VIREON_URL_ITUNES");
    // The trailing slash of the variable's value is removed. setenv changes the process
    // environment, so later tests in the same run see it too.
    EXPECT_EQ(net::serviceUrl(net::Service::kTuneIn), "http://127.0.0.1:9/base");
    EXPECT_TRUE(net::serviceUrlOverridden(net::Service::kTuneIn));
    EXPECT_FALSE(net::serviceUrlOverridden(net::Service::kITunes));
    EXPECT_EQ(net::serviceUrl(net::Service::kITunes).rfind("https://", 0), 0u);
}

}  // namespace
