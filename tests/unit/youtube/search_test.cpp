/*
 * Drives searchYouTube and expandPlaylist against the fake tool that the YouTubeTest fixture
 * installs. Environment variables set how many results the fake tool has, how it misbehaves and
 * how long a playlist is. Paging through the tool asks for a growing count and keeps only ids the
 * caller has not seen yet, with the token "ytdlp" signalling another page. The tests check when
 * that token appears and when it is dropped, and that broken runs, an empty tool path and an API
 * token with no API all fail.
 */
#include "youtube/search.h"
#include "youtube_fixture.h"

namespace {

using youtubetest::YouTubeTest;

// With fewer than 50 results available, the first page is short and carries no token. With exactly
// 50 or more, it is full and keeps the token. toolCount is the count asked of the tool, 50 on a
// first page.
TEST_F(YouTubeTest, TheToolPagesBy50UntilNothingNewComes) {
    struct Case {
        const char* available;
        std::size_t firstRows;
        const char* firstToken;
    };
    for (const Case& c : {Case {"37", 37, ""}, Case {"50", 50, "ytdlp"}, Case {"120", 50, "ytdlp"}}) {
        ::setenv("FAKE_YTDLP_RESULTS", c.available, 1);
        youtube::SearchRequest first {"cats", "", 0, {}, "", ""};
        const youtube::SearchPage page = youtube::searchYouTube(first, {});
        EXPECT_TRUE(page.ok) << c.available;
        EXPECT_EQ(page.rows.size(), c.firstRows) << c.available;
        EXPECT_EQ(page.nextPageToken, c.firstToken) << c.available;
        EXPECT_EQ(page.toolCount, 50);
    }
    // 120 available: the second page asks for 100 and adds only the 50 not listed yet.
    youtube::SearchRequest next {"cats", "ytdlp", 50, {}, "", ""};
    // Ids follow the fake tool's pattern, "vid" plus the index padded to eight digits; for
    // example, 7 gives vid00000007. These match the 50 rows the first page produced.
    for (int i = 0; i < 50; ++i) next.knownIds.push_back("vid" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i));
    youtube::SearchPage page = youtube::searchYouTube(next, {});
    EXPECT_TRUE(page.ok);
    ASSERT_EQ(page.rows.size(), 50u);
    EXPECT_EQ(page.rows.front().videoId, "vid00000050");
    EXPECT_EQ(page.nextPageToken, "ytdlp");
    EXPECT_EQ(page.toolCount, 100);
    EXPECT_EQ(runs().back(), R"(["--flat-playlist", "--dump-json", "ytsearch100:cats"])");
    // Nothing new: paging ends.
    ::setenv("FAKE_YTDLP_RESULTS", "50", 1);
    // With 50 available and all 50 already known, the request for 100 yields nothing new, so the
    // token is dropped.
    page = youtube::searchYouTube(next, {});
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.nextPageToken, "");
}

TEST_F(YouTubeTest, FailedSearchesGiveNoRows) {
    for (const char* mode : {"garbage", "huge", "exit1"}) {
        ::setenv("FAKE_YTDLP_MODE", mode, 1);
        ::setenv("FAKE_YTDLP_RESULTS", "0", 1);
        const youtube::SearchPage page = youtube::searchYouTube({"q", "", 0, {}, "", ""}, {});
        EXPECT_FALSE(page.ok) << mode;
        EXPECT_TRUE(page.rows.empty()) << mode;
        EXPECT_EQ(page.nextPageToken, "") << mode;
    }
    ::unsetenv("FAKE_YTDLP_MODE");
    // An empty tool path means nothing can run, so the search reports failure rather than an empty
    // success.
    youtube::setToolPath("");
    EXPECT_FALSE(youtube::searchYouTube({"q", "", 0, {}, "", ""}, {}).ok);
    // An API page token with no API to ask ends paging.
    youtube::setToolPath(youtubetest::kFakeTool);
    EXPECT_FALSE(youtube::searchYouTube({"q", "CDIQAA", 0, {}, "", ""}, {}).ok);
}

TEST_F(YouTubeTest, APlaylistIsExpandedWhole) {
    ::setenv("FAKE_YTDLP_PLAYLIST_SIZE", "7", 1);
    // The whole playlist arrives in one page with no token, and each row's channel comes from the
    // fake tool's uploader. A playlist id with path characters is refused.
    const youtube::SearchPage page = youtube::expandPlaylist("PL1", {});
    EXPECT_EQ(page.rows.size(), 7u);
    EXPECT_EQ(page.rows[0].channel, "Uploader");
    EXPECT_EQ(page.nextPageToken, "");
    EXPECT_FALSE(youtube::expandPlaylist("../PL", {}).ok);
}

}  // namespace
