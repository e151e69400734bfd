// The player on the real libmpv, with no picture and no sound device (vo=null, ao=null).
#include "video/mpv_player.h"

#include "platform/owned_threads.h"
#include "support/temp_dir.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::TempDir;
using videotest::waitFor;

// Each test starts its own player with no picture or sound output and decoding set to "no", sends
// screenshots to its temp directory, and counts item ends. `ends` is atomic because the end
// handler and the polling test body may run on different threads.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        video::PlayerOptions o;
        o.videoOutput = "null";
        o.audioOutput = "null";
        o.hwdec = "no";
        o.screenshotDir = dir.path();
        ASSERT_TRUE(video::startPlayer(o));
        video::setEndHandler([this] { ++ends; });
    }
    // Runs after failed tests too, so no player is left over for the next test.
    void TearDown() override { video::shutdownVideo(); }

    // Writes a generated clip of `seconds` into the temp directory and returns its path. It uses
    // EXPECT, not ASSERT, because the helper returns a value.
    std::string video(const std::string& name = "clip.mkv", double seconds = 3.0) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(videotest::makeTestVideo(path, seconds));
        return path;
    }

    TempDir dir;
    std::atomic<int> ends {0};
};

TEST_F(PlayerTest, PositionSeekPauseVolumeAndStop) {
    ASSERT_TRUE(video::loadMedia(video()));
    EXPECT_TRUE(video::videoIsLoaded());
    // The duration is known only some time after the load, so it is polled; 2.5 accepts the 3 s
    // clip.
    ASSERT_TRUE(waitFor([] { return video::videoDuration() > 2.5; }));
    EXPECT_NEAR(video::videoDuration(), 3.0, 0.2);
    ASSERT_TRUE(waitFor([] { return video::videoIsPlaying() && video::videoPosition() > 0.1; }));

    ASSERT_TRUE(video::videoSeekAbsolute(2.0));
    ASSERT_TRUE(waitFor([] { return video::videoPosition() >= 1.9; }));
    video::videoPause();
    ASSERT_TRUE(waitFor([] { return video::videoIsPaused(); }));
    EXPECT_FALSE(video::videoIsPlaying());
    // Once paused, the position must stay within 0.05 s over 300 ms.
    const double held = video::videoPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NEAR(video::videoPosition(), held, 0.05);
    // From about 2.0 s, stepping back 1.5 s lands near 0.5 s, hence the wait for a position below
    // 1.0.
    video::videoSeekRelative(-1.5);
    ASSERT_TRUE(waitFor([] { return video::videoPosition() < 1.0; }));
    video::videoTogglePause();
    ASSERT_TRUE(waitFor([] { return video::videoIsPlaying(); }));

    video::videoSetVolume(0.5f);
    // A volume of 0.5 reads back as "50.0..." on the player's 0 to 100 scale; only the first four
    // characters are compared, so trailing decimals do not matter.
    EXPECT_EQ(video::propertyText("volume").substr(0, 4), "50.0");
    video::videoSetMute(true);
    EXPECT_EQ(video::propertyText("mute"), "yes");

    video::videoStopPlayer();
    EXPECT_FALSE(video::videoIsLoaded());
    EXPECT_EQ(video::videoPosition(), 0.0);
    EXPECT_EQ(video::videoDuration(), 0.0);
    EXPECT_EQ(ends, 0) << "stopping is not an end of the item";
}

TEST_F(PlayerTest, TheEndIsReportedExactlyOnce) {
    ASSERT_TRUE(video::loadMedia(video("short.mkv", 1.0)));
    // The 15 s limit leaves room for a slow start of the 1 s clip.
    ASSERT_TRUE(waitFor([this] { return ends > 0; }, 15.0));
    // keep-open leaves the item at its end: nothing more is reported while it stays there.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(ends, 1);

    // The next item ends once too.
    ASSERT_TRUE(video::loadMedia(video("again.mkv", 1.0)));
    ASSERT_TRUE(waitFor([this] { return ends > 1; }, 15.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(ends, 2);
}

TEST_F(PlayerTest, UnplayableFilesFailToLoadWithoutAnEnd) {
    const std::string good = video();
    std::string truncated;
    {
        std::ifstream in(good, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
        // The first 300 bytes of a valid file give a file that starts like a video but stops
        // early.
        truncated.resize(300);
    }
    struct Bad {
        const char* name;
        std::string content;
    };
    const Bad cases[] = {
        {"text.mkv", "This is a text file, not a video.\n"},
        {"empty.mkv", ""},
        {"truncated.mkv", truncated},
    };
    for (const Bad& b : cases) {
        const std::string path = dir.write(b.name, b.content);
        EXPECT_FALSE(video::loadMedia(path)) << b.name;
    }
    // A path with no file behind it fails the same way.
    EXPECT_FALSE(video::loadMedia(dir.file("missing.mkv")));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // After half a second, none of the failed loads may have reported an end.
    EXPECT_EQ(ends, 0);
    // The player is still usable.
    EXPECT_TRUE(video::loadMedia(good));
}

TEST_F(PlayerTest, PathsWithAwkwardCharactersPlay) {
    const std::string source = video();
    // Covers spaces, separators, both quote kinds, non-ASCII text, and a name that starts like an
    // option; each must load as a plain file.
    for (const char* name : {"with spaces.mkv", "comma, and; semicolon.mkv", "quote \" and ' apostrophe.mkv",
                             "vidéo à l'été ☃.mkv", "--start=2.mkv"}) {
        const std::string path = dir.file(name);
        std::filesystem::copy_file(source, path);
        EXPECT_TRUE(video::loadMedia(path)) << name;
        EXPECT_TRUE(waitFor([] { return video::videoDuration() > 2.5; })) << name;
    }
}

TEST(PlayerShutdown, ClosingWhilePlayingStopsTheEventThread) {
    TempDir dir;
    const std::string path = dir.file("clip.mkv");
    ASSERT_TRUE(videotest::makeTestVideo(path));
    video::PlayerOptions o;
    o.videoOutput = "null";
    o.audioOutput = "null";
    ASSERT_TRUE(video::startPlayer(o));
    ASSERT_TRUE(video::loadMedia(path));
    // The one owned thread running after a load is the player's event thread; shutdownVideo must
    // join it, leaving none.
    ASSERT_EQ(threads::running(), 1);
    video::shutdownVideo();
    EXPECT_FALSE(video::hasPlayer());
    EXPECT_EQ(threads::running(), 0);
    EXPECT_FALSE(video::videoIsPlaying());
    EXPECT_EQ(video::videoPosition(), 0.0);
    // A player can be made again afterwards.
    ASSERT_TRUE(video::startPlayer(o));
    video::shutdownVideo();
}

}  // namespace
