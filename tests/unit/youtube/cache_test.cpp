/*
 * Tests the YouTube audio cache and downloads against a fake tool. runs() counts the tool's runs,
 * and dir is the temp folder behind the cache. A cached id is stored as yt-<id>.<ext> with a
 * yt-<id>.v2 marker. A waiting yt-<id>.refresh.m4a replaces the cached file when applied, and a
 * background refresh is started only for an unmarked file with no refresh already waiting. The
 * tests also cover how titles become file names, size counting, clearing that spares one path, and
 * the cleanup of leftovers in TMPDIR/Vireon.
 */
#include "youtube/cache.h"
#include "youtube/tool_arguments.h"
#include "youtube_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using youtubetest::YouTubeTest;

bool exists(const std::string& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a link counts as present even if its target is
    // gone; the error_code form keeps a failure from throwing.
    return fs::exists(fs::symlink_status(p, ec));
}

TEST(YouTubeSafeTitle, TitlesBecomeNamesInsideTheFolder) {
    struct Case {
        std::string title;
        std::string name;
    };
    const std::string cjk300 = [] {
        std::string s;
        // Builds 300 characters of 3 bytes each, 900 bytes in all.
        for (int i = 0; i < 300; ++i) s += "\xE4\xB8\xAD";  // 3 bytes each
        return s;
    }();
    // 300 'a' are cut to 150. The 300 three-byte characters are cut to 66 whole characters, 198
    // bytes, without splitting one. 0xFF becomes U+FFFD (EF BF BD), and a title left empty becomes
    // "video".
    const Case cases[] = {
        {"a/b:c?", "a b c"},
        {"../../.profile", ".. .. .profile"},
        {"  \"quoted\" *star* <x>|y\\z  ", "quoted   star   x  y z"},
        {"tab\there\x01\x1F", "tabhere"},
        {"???", "video"},
        {"", "video"},
        {std::string(300, 'a'), std::string(150, 'a')},
        {cjk300, cjk300.substr(0, 66 * 3)},
        {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const std::string name = youtube::safeTitle(c.title);
        EXPECT_EQ(name, c.name) << c.title;
        // Every name stays within 200 bytes and has no slash.
        EXPECT_LE(name.size(), 200u);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

TEST_F(YouTubeTest, AnUncachedVideoIsDownloadedOnceThenFound) {
    EXPECT_EQ(youtube::findCachedAudio("abc"), "");
    const std::string file = youtube::ensureCachedAudio("abc", {});
    EXPECT_EQ(file, youtube::cacheFolder() + "/yt-abc.m4a");
    EXPECT_TRUE(exists(youtube::cacheFolder() + "/yt-abc.v2"));
    // The second call finds the file without running the tool again; runs() stays 1.
    EXPECT_EQ(youtube::ensureCachedAudio("abc", {}), file);
    EXPECT_EQ(runs().size(), 1u);
    // An id that is no id reaches neither a path nor the tool.
    EXPECT_EQ(youtube::ensureCachedAudio("../abc", {}), "");
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(YouTubeTest, AFailedOrMissingToolCachesNothing) {
    ::setenv("FAKE_YTDLP_MODE", "exit1", 1);
    EXPECT_EQ(youtube::ensureCachedAudio("abc", {}), "");
    ::unsetenv("FAKE_YTDLP_MODE");
    // An empty tool path means there is no tool, and both the cache and the download give "".
    youtube::setToolPath("");
    EXPECT_EQ(youtube::ensureCachedAudio("abc", {}), "");
    EXPECT_EQ(youtube::downloadResult({"abc", "T", "", ""}, {}), "");
}

TEST_F(YouTubeTest, ACacheFolderThatCannotBeMadeFailsTheDownload) {
    // A file named "cache" blocks the cache folder, and the download fails before the tool runs.
    dir.write("cache", "a file where the cache folder's parent should be");
    EXPECT_EQ(youtube::ensureCachedAudio("abc", {}), "");
    EXPECT_TRUE(runs().empty());
}

TEST_F(YouTubeTest, ARefreshWaitingReplacesTheCachedFileAndMarksIt) {
    const std::string folder = youtube::cacheFolder();
    fs::create_directories(folder);
    dir.write("cache/YouTubeCache/yt-abc.webm", "old");
    dir.write("cache/YouTubeCache/yt-abc.refresh.m4a", "new");
    // The refresh file replaces the older .webm under the .m4a name and writes the marker.
    youtube::applyPendingRefresh("abc");
    EXPECT_FALSE(exists(folder + "/yt-abc.webm"));
    EXPECT_EQ(testsupport::readFile(folder + "/yt-abc.m4a"), "new");
    EXPECT_TRUE(exists(folder + "/yt-abc.v2"));
    EXPECT_EQ(youtube::findCachedAudio("abc"), folder + "/yt-abc.m4a");
}

TEST_F(YouTubeTest, ACachedFileWithoutMarkerIsRefreshedOnceInTheBackground) {
    youtube::startCacheRefresh("abc");
    const std::string refreshed = youtube::cacheFolder() + "/yt-abc.refresh.m4a";
    // Polls for up to 600 × 50 ms, which is 30 s.
    for (int i = 0; i < 600 && !exists(refreshed); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(exists(refreshed));
    youtube::startCacheRefresh("abc");  // a refresh is waiting: nothing more
    youtube::markCurrent("xyz");
    youtube::startCacheRefresh("xyz");  // marked: nothing
    // Waits for the background work before counting runs, so only the first refresh ran the tool.
    threads::stopAll();
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(YouTubeTest, ClearingTheCacheSkipsThePlayingFile) {
    dir.write("cache/YouTubeCache/yt-a.m4a", std::string(1000, 'a'));
    dir.write("cache/YouTubeCache/yt-a.v2", "");
    dir.write("cache/YouTubeCache/yt-b.webm", std::string(500, 'b'));
    dir.write("cache/YouTubeCache/other.txt", "not ours");
    // 1000 + 500 bytes; other.txt is not counted because it is not a yt- file.
    EXPECT_EQ(youtube::cacheSizeBytes(), 1500u);
    // The playing .webm is spared, and the two yt-a files are removed; the marker counts as a
    // file.
    EXPECT_EQ(youtube::clearCache(youtube::cacheFolder() + "/yt-b.webm"), 2);
    EXPECT_TRUE(exists(youtube::cacheFolder() + "/yt-b.webm"));
    EXPECT_TRUE(exists(youtube::cacheFolder() + "/other.txt"));
    EXPECT_EQ(youtube::clearCache(""), 1);
    EXPECT_EQ(youtube::cacheSizeBytes(), 0u);
    EXPECT_EQ(youtube::clearCache(""), 0);
}

TEST_F(YouTubeTest, LeftoversAreCleanedOnlyInOurOwnRealFolder) {
    const std::string tmp = dir.file("tmp");
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // A link named Vireon pointing elsewhere is left alone, and so is what it points to.
    const std::string elsewhere = dir.file("elsewhere");
    dir.write("elsewhere/yt-x.m4a", "keep");
    fs::create_directory_symlink(elsewhere, tmp + "/Vireon");
    youtube::cleanLeftovers();
    EXPECT_TRUE(exists(elsewhere + "/yt-x.m4a"));
    fs::remove(tmp + "/Vireon");
    // Someone else's folder is left alone.
    dir.write("tmp/Vireon/yt-y.m4a", "theirs");
    ::chown((tmp + "/Vireon").c_str(), 65534, 65534);
    if (::getuid() == 0) {
        youtube::cleanLeftovers();
        EXPECT_TRUE(exists(tmp + "/Vireon/yt-y.m4a"));
    }
    ::chown((tmp + "/Vireon").c_str(), ::getuid(), ::getgid());
    dir.write("tmp/Vireon/keep.txt", "");
    youtube::cleanLeftovers();
    // Once the folder is ours, yt- files are removed and other files are kept. A folder left with
    // only yt- files is removed entirely.
    EXPECT_FALSE(exists(tmp + "/Vireon/yt-y.m4a"));
    EXPECT_TRUE(exists(tmp + "/Vireon/keep.txt"));
    fs::remove(tmp + "/Vireon/keep.txt");
    dir.write("tmp/Vireon/yt-z.m4a", "");
    youtube::cleanLeftovers();
    EXPECT_FALSE(exists(tmp + "/Vireon"));
    ::unsetenv("TMPDIR");
}

TEST_F(YouTubeTest, TheDownloadButtonSavesUnderTheSafeTitleOnce) {
    const std::string saved = youtube::downloadResult({"abc", "a/b:c? 100%", "", ""}, {});
    // '/', ':' and '?' each become a space and '%' is kept, which gives two spaces before "100%".
    EXPECT_EQ(saved, youtube::downloadFolder() + "/a b c  100%.m4a");
    EXPECT_TRUE(exists(saved));
    // Asking again returns the same path.
    EXPECT_EQ(youtube::downloadResult({"abc", "a/b:c? 100%", "", ""}, {}), saved);
    EXPECT_EQ(youtube::downloadResult({"../x", "T", "", ""}, {}), "");
}

}  // namespace
