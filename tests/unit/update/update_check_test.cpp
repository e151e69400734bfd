/*
 * Serves canned answers from a local HTTP server and checks what checkLatestRelease makes of them:
 * the version read, the error text shown and whether an update is offered. The server answers only
 * kReleasesPath and gives 404 elsewhere, so the request path is checked along the way. A closed
 * port checks the text shown when no connection is made.
 */
#include "update/update_check.h"

#include "support/http_test_server.h"

#include <gtest/gtest.h>

namespace {

using testsupport::HttpAnswer;

TEST(UpdateCheck, AnswersOfTheReleaseServer) {
    const std::string release =
        R"([{"tag_name":"v3.0","body":"x","assets":[{"name":"V-linux-x86_64.tar.gz","browser_download_url":"https://d/a"}]})";
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string version;  // of the release read
        std::string error;    // the text shown, "" when an update is offered
    };
    const Case cases[] = {
        {"a release", 200, release + "]", "3.0", ""},
        {"an empty body", 200, "", "", "Failed to connect to GitHub. Please check your internet connection."},
        {"an empty object", 200, "{}", "", "No releases found."},
        {"the rate limit", 403, R"({"message":"API rate limit exceeded"})", "", "No releases found."},
        {"no Linux file", 200, R"([{"tag_name":"v3.0","assets":[{"name":"V-win64.zip","browser_download_url":"https://d/w"}]}])", "3.0",
         "No Linux download available for this release."},
        // 20 MiB: the first 8 MiB are read, and the release at their start is found.
        {"20 MiB", 200, release + "," + std::string(20u << 20, ' ') + "]", "3.0", ""},
    };
    for (const Case& c : cases) {
        testsupport::HttpTestServer server([&c](const std::string& path) {
            HttpAnswer a;
            // Any other path gets 404, so a request to the wrong path fails the case.
            a.status = path == update::kReleasesPath ? c.status : 404;
            a.contentType = "application/json";
            a.body = c.body;
            return a;
        });
        // Build 1.0 is older than v3.0, so every readable release with a Linux file offers an
        // update.
        const auto r = update::checkLatestRelease(server.url(""), {"1.0", "abcdef0"}, net::CancelToken());
        EXPECT_EQ(r.latestVersion, c.version) << c.name;
        EXPECT_EQ(r.errorText, c.error) << c.name;
        // An update is expected to be offered exactly when no error text is shown.
        EXPECT_EQ(r.updateAvailable, c.error.empty()) << c.name;
    }
    // Nothing listens on closedPort, and the text expected is the same one as for an empty body.
    const auto closed = update::checkLatestRelease("http://127.0.0.1:" + std::to_string(testsupport::closedPort()), {"1.0", ""},
                                                   net::CancelToken());
    EXPECT_EQ(closed.errorText, "Failed to connect to GitHub. Please check your internet connection.");
}

}  // namespace
