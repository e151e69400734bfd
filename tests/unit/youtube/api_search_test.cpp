// The Data API back-end against a local server, and its fallback to the tool.
#include "support/http_test_server.h"
#include "youtube/search.h"
#include "youtube_fixture.h"

namespace {

using testsupport::HttpAnswer;
using testsupport::HttpTestServer;
using youtubetest::YouTubeTest;

// Builds a JSON answer with status 200 unless another status is given.
HttpAnswer json(const std::string& body, int status = 200) {
    HttpAnswer a;
    a.status = status;
    a.contentType = "application/json";
    a.body = body;
    return a;
}

// Two results, the second without a channel title, plus a token for the next page.
constexpr const char* kTwoItems = R"({"nextPageToken":"CDIQAA","items":[
    {"id":{"videoId":"api1"},"snippet":{"title":"From the API","channelTitle":"Ch"}},
    {"id":{"videoId":"api2"},"snippet":{"title":"Second"}}]})";

TEST_F(YouTubeTest, TheApiAnswersFirstAndItsFailuresFallBackOrEndPaging) {
    HttpAnswer next = json(kTwoItems);
    std::vector<std::string> paths;
    // Records every requested path and answers with whatever `next` holds at that moment, so the
    // test can change the answer between searches.
    HttpTestServer server([&](const std::string& path) {
        paths.push_back(path);
        return next;
    });
    ::setenv("FAKE_YTDLP_RESULTS", "3", 1);
    youtube::SearchRequest request {"caf\xC3\xA9 & co", "", 0, {}, "SECRET-KEY", server.url("/youtube/v3")};

    youtube::SearchPage page = youtube::searchYouTube(request, {});
    EXPECT_TRUE(page.ok);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0], (youtube::SearchResult {"api1", "From the API", "Ch", ""}));
    EXPECT_EQ(page.nextPageToken, "CDIQAA");
    ASSERT_EQ(paths.size(), 1u);
    // The UTF-8 bytes are percent-encoded, the space becomes '+', and '&' becomes %26.
    EXPECT_EQ(paths[0], "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=caf%C3%A9+%26+co&key=SECRET-KEY");
    // No tool run happens when the API answers.
    EXPECT_TRUE(runs().empty());

    // Bad answers on the first page: the tool answers instead.
    for (const HttpAnswer& bad : {json("<html>oops</html>"), json(R"({"items":5})"),
                                  json(R"({"error":{"code":403,"errors":[{"reason":"quotaExceeded"}]}})", 403)}) {
        next = bad;
        page = youtube::searchYouTube(request, {});
        EXPECT_TRUE(page.ok) << bad.body;
        EXPECT_EQ(page.rows.size(), 3u) << bad.body;
        EXPECT_EQ(page.rows[0].videoId, "vid00000000");
        EXPECT_EQ(page.nextPageToken, "");
    }
    EXPECT_EQ(runs().size(), 3u);

    // A later API page that fails ends paging without asking the tool.
    request.pageToken = "CDIQAA";
    page = youtube::searchYouTube(request, {});
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.nextPageToken, "");
    // 17 is the length of "&pageToken=CDIQAA".
    EXPECT_EQ(paths.back().substr(paths.back().size() - 17), "&pageToken=CDIQAA");
    EXPECT_EQ(runs().size(), 3u);
}

}  // namespace
