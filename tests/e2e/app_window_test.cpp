// The real main window driven by key presses, as a keyboard user drives it.
#include "app_fixture.h"

#include "audio/audio.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "storage/settings.h"

namespace apptest {
namespace {

using engine::engine;

// Reads whether the engine's current output stream is playing or paused, so the tests check the
// audio device itself and not only the engine's flags.
audio::Active outputState() { return audio::channelIsActive(engine().outputStream); }

TEST_F(AppFixture, KeysDriveTransportAndAnnounceResults) {
    writeSettings("[Movement]\nSeek5s=1\nSeek10s=1\nCurrentSeek=1\n");
    const std::string file = makeSine("tone.flac", 440, 20);
    ASSERT_TRUE(start({file}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    // Ctrl+Shift+T is expected to speak the length of the 20-second tone as 0:20.
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitForSpeech("0:20"));

    // Period changes the seek step to 10 seconds, as announced; Right must then move at least 9 s,
    // which leaves one second of slack.
    press(Qt::Key_Period);
    EXPECT_TRUE(waitForSpeech("10 seconds"));
    const double before = engine::currentPosition();
    press(Qt::Key_Right);
    EXPECT_GE(engine::currentPosition(), before + 9.0);

    press(Qt::Key_Space);
    EXPECT_EQ(outputState(), audio::Active::kPaused);
    ASSERT_TRUE(waitUntil([] { return false; }, 0.6) || true);
    const long long pausedFrom = outputBytes();
    // Waits 0.6 s of paused output and measures its peak, which must stay below 1e-4.
    waitUntil([] { return false; }, 0.6);
    EXPECT_LT(outputPeak(pausedFrom, outputBytes()), 1e-4f) << "paused output must be silent";

    press(Qt::Key_Space);
    EXPECT_EQ(outputState(), audio::Active::kPlaying);
    // Lets 0.8 s pass after resuming before the measured span starts, then measures 0.6 s, which
    // must hold the tone.
    waitUntil([] { return false; }, 0.8);
    const long long resumedFrom = outputBytes();
    waitUntil([] { return false; }, 0.6);
    EXPECT_GT(outputPeak(resumedFrom, outputBytes()), 0.05f) << "the tone comes back after resuming";

    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(waitForSpeech("Volume 98%"));
    press(Qt::Key_E);
    EXPECT_TRUE(waitForSpeech("Repeat track"));
}

TEST_F(AppFixture, EndOfItemWithAutoAdvanceOffLoadsTheNextItemPaused) {
    writeSettings("[Playback]\nAutoAdvance=0\nRepeatMode=0\n");
    const std::string first = makeSine("first.wav", 440, 0.5);
    const std::string second = makeSine("second.wav", 880, 0.5);
    ASSERT_TRUE(start({first, second}));
    // With AutoAdvance off, the end of the first half-second file makes the second one current
    // with an output stream, and that stream must be paused.
    ASSERT_TRUE(waitUntil([] { return playlist::queue().currentIndex == 1 && engine().outputStream != 0; }));
    EXPECT_EQ(outputState(), audio::Active::kPaused);
    press(Qt::Key_B);  // Next at the last item stops; the item stays loaded
    EXPECT_EQ(playlist::queue().currentIndex, 1);
}

// With TrackChange speech on, the end of the first file plays the second and speaks its file name.
TEST_F(AppFixture, EndOfItemPlaysTheNextAndAnnouncesIt) {
    writeSettings("[Speech]\nTrackChange=1\n");
    const std::string first = makeSine("first.wav", 440, 0.5);
    const std::string second = makeSine("second.wav", 880, 0.5);
    ASSERT_TRUE(start({first, second}));
    EXPECT_TRUE(waitForSpeech("second.wav"));
    EXPECT_TRUE(waitUntil([] { return engine::isPlaying() && playlist::queue().currentIndex == 1; }));
}

}  // namespace
}  // namespace apptest
