// The end of a video as the window handles it: a seek past the end leaves the video there,
// paused, and what the player then reports is not an end of playing that starts the next item.
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/paths.h"
#include "platform/ui_bridge.h"
#include "storage/settings.h"
#include "support/temp_dir.h"
#include "video/mpv_player.h"
#include "video/video_open.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class VideoEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        paths::resetForTests();
        storage::resetSettingsForTests();
        storage::settings().video.videoOutput = "null";
        engine::hooks().refreshWindowTitle = [] {};
        engine::hooks().refreshStatusBar = [] {};
        engine::hooks().getResumePosition = [](const std::string&) { return 0.0; };
        ui::installHooks({[this](ui::WindowMessage m) {
                              std::lock_guard<std::mutex> g(lock);
                              posted.push_back(m.id == ui::kMsgCommand ? m.wParam : -m.id);
                          },
                          {}});
        ASSERT_TRUE(videotest::makeTestVideo(dir.file("clip.mkv"), 2.0));
    }
    void TearDown() override {
        video::videoStop();
        video::shutdownVideo();
        ui::installHooks({});
        engine::hooks() = engine::EngineHooks {};
        engine::engine() = engine::PlaybackEngine {};
    }

    // Handles what was posted as the window does (an end goes to the engine's handler) and
    // returns the command ids asked for meanwhile.
    std::vector<std::intptr_t> handlePosted() {
        std::vector<std::intptr_t> taken;
        {
            std::lock_guard<std::mutex> g(lock);
            taken.swap(posted);
        }
        std::vector<std::intptr_t> commands;
        for (std::intptr_t m : taken) {
            if (m == -ui::kMsgStreamEnded) engine::onStreamEnded();
            else if (m > 0) commands.push_back(m);
        }
        std::lock_guard<std::mutex> g(lock);
        for (std::intptr_t m : posted)
            if (m > 0) commands.push_back(m);
        posted.clear();
        return commands;
    }

    testsupport::TempDir dir;
    std::mutex lock;
    std::vector<std::intptr_t> posted;  // command ids, and other messages as minus their number
};

TEST_F(VideoEnd, ASeekPastTheEndLeavesItThereWithoutStartingTheNextItem) {
    ASSERT_TRUE(video::startVideo(dir.file("clip.mkv")));
    ASSERT_TRUE(videotest::waitFor([] { return engine::currentLength() > 1.5; }));
    handlePosted();
    engine::seekTo(60.0);
    // Time for the player to reach the last frame and say so.
    ASSERT_TRUE(videotest::waitFor([] { return engine::currentPosition() > 1.5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(handlePosted(), std::vector<std::intptr_t> {});
    EXPECT_FALSE(engine::isPlaying());
}

}  // namespace
