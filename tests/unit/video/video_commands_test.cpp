// The Video menu's commands on a real player (vo=null, ao=null), against what is spoken.
#include "video/video_commands.h"

#include "engine/playback_engine.h"
#include "platform/paths.h"
#include "platform/speech_queue.h"
#include "storage/settings.h"
#include "support/speech_log.h"
#include "support/temp_dir.h"
#include "video/mpv_player.h"
#include "video/video_open.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using testsupport::TempDir;

// Points the portable folder and the speech log into the temp directory, turns off the picture
// output, and replaces the window hooks with empty ones. It also writes the subtitle file and
// builds the tracks video before each test.
class VideoCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
        ::setenv("VIREON_SPEECH", ("log:" + dir.file("speech.log")).c_str(), 1);
        // No sound device here: the player's audio goes nowhere, as the audio layer's does.
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        paths::resetForTests();
        storage::settings().video.videoOutput = "null";
        speech::startSpeech();
        // What the window does around a video opening; nothing of it is checked here.
        engine::hooks().refreshWindowTitle = [] {};
        engine::hooks().refreshStatusBar = [] {};
        engine::hooks().getResumePosition = [](const std::string&) { return 0.0; };
        srt = dir.write("clip.srt", videotest::kSubtitleText);
        ASSERT_TRUE(videotest::makeTracksVideo(dir.file("tracks.mkv"), srt));
    }
    void TearDown() override {
        video::videoStop();
        video::shutdownVideo();
        speech::shutdownSpeech();
        // Restores the default hooks so that the next test does not inherit these lambdas.
        engine::hooks() = engine::EngineHooks {};
    }

    // What one command says ("" for nothing).
    std::string said(const std::function<void()>& command) {
        // Speech is drained before counting, so earlier utterances do not land after `before`. It
        // is drained again after the command, so the command's own speech is in the log. Only the
        // last new utterance is returned, or "" if there is none.
        speech::drainSpeech();
        const std::size_t before = spoken().size();
        command();
        speech::drainSpeech();
        const auto all = spoken();
        return all.size() > before ? all.back() : std::string();
    }

    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        for (const auto& u : testsupport::parseSpeechLog(testsupport::readFile(dir.file("speech.log"))))
            out.push_back(u.text);
        return out;
    }

    TempDir dir;
    std::string srt;
};

TEST_F(VideoCommandsTest, CommandsSayWhatTheyDid) {
    ASSERT_TRUE(video::startVideo(dir.file("tracks.mkv")));
    ASSERT_EQ(engine::engine().mode, engine::kModeVideo);
    // The explicit length of 14 keeps the embedded zero byte, which the plain char* constructor
    // would stop at.
    const std::string junk = dir.write("junk.srt", std::string("\x01\xff\x8e\x00\x17garbage\xfe\x12", 14));
    struct Step {
        const char* what;
        std::function<void()> command;
        std::string expected;
    };
    // The steps depend on the state the earlier ones leave. Audio goes from track 1 to 2, then to
    // no track, which says nothing, then back to 1. The aspect goes through five values and wraps
    // to 4:3.
    const std::vector<Step> steps = {
        {"subtitles on", video::cycleSubtitles, "Subtitle: English"},
        {"subtitles cycle off", video::cycleSubtitles, "Subtitles off"},
        {"subtitles back", video::cycleSubtitles, "Subtitle: English"},
        {"subtitles off", video::subtitlesOff, "Subtitles off"},
        {"audio track 2", video::cycleAudioTrack, "Audio: Commentary"},
        {"no audio track: nothing to say", video::cycleAudioTrack, ""},
        {"audio track 1 (language only)", video::cycleAudioTrack, "Audio: eng"},
        {"a subtitle file", [this] { video::loadSubtitle(srt); }, "Subtitle loaded"},
        {"a subtitle of random bytes", [&junk] { video::loadSubtitle(junk); }, "Failed to load subtitle"},
        {"a missing subtitle file", [this] { video::loadSubtitle(dir.file("none.srt")); }, "Failed to load subtitle"},
        {"aspect 1", video::cycleAspect, "Aspect: 4:3"},
        {"aspect 2", video::cycleAspect, "Aspect: 16:9"},
        {"aspect 3", video::cycleAspect, "Aspect: 16:10"},
        {"aspect 4", video::cycleAspect, "Aspect: 2.35:1"},
        {"aspect back to the start", video::cycleAspect, "Aspect: Auto"},
        {"aspect around again", video::cycleAspect, "Aspect: 4:3"},
    };
    for (const Step& s : steps) EXPECT_EQ(said(s.command), s.expected) << s.what;
    // The wrap ends on 4:3, which the player holds as 1.333333.
    EXPECT_EQ(video::propertyText("video-aspect-override"), "1.333333");
}

TEST_F(VideoCommandsTest, AScreenshotThatCannotBeWrittenIsNotSaidSaved) {
    ASSERT_TRUE(video::startVideo(dir.file("tracks.mkv")));
    // A file where the folder should be.
    std::filesystem::create_directories(dir.path());
    // A file named "screenshots" stands where the screenshot folder would be made, so saving must
    // fail and be reported as failed.
    dir.write("screenshots", "not a folder");
    EXPECT_EQ(said(video::takeScreenshot), "Failed to save screenshot");
}

TEST_F(VideoCommandsTest, VideoCommandsDoNothingOutsideVideoMode) {
    ASSERT_TRUE(video::startVideo(dir.file("tracks.mkv")));
    video::videoStop();
    // After videoStop the mode is none, and every command below must stay silent.
    ASSERT_EQ(engine::engine().mode, engine::kModeNone);
    const std::function<void()> commands[] = {video::cycleSubtitles, video::subtitlesOff, video::cycleAudioTrack,
                                              video::cycleAspect, video::takeScreenshot,
                                              [this] { video::loadSubtitle(srt); }};
    for (const auto& c : commands) EXPECT_EQ(said(c), "");
}

}  // namespace
