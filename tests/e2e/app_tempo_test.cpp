// The Speedy and Signalsmith processors in the real program, playing on SDL's disk driver.
#include "app_fixture.h"

#include "audio/audio.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "tempo/tempo_processor.h"

#include <algorithm>

namespace apptest {
namespace {

class AppTempo : public AppFixture, public ::testing::WithParamInterface<int> {};

// A short item played through the chosen processor ends once: the next item starts and is
// announced once, and the one after it is not reached.
TEST_P(AppTempo, ItemEndsOnceAndTheNextPlays) {
    writeSettings("[Advanced]\nTempoAlgorithm=" + std::to_string(GetParam()) +
                  "\n[Playback]\nTempo=50\n[Speech]\nTrackChange=1\n");
    const std::string first = makeSine("first.wav", 440, 0.6);
    const std::string second = makeSine("second.wav", 660, 6.0);
    const std::string third = makeSine("third.wav", 880, 1.0);
    ASSERT_TRUE(start({first, second, third}));
    ASSERT_TRUE(waitUntil([] { return engine::engine().outputStream != 0; }));
    EXPECT_EQ(tempo::currentTempoProcessor()->kind(), GetParam()) << "the file fell back to SoundTouch";
    ASSERT_TRUE(waitForSpeech("second.wav"));
    EXPECT_EQ(tempo::currentTempoProcessor()->kind(), GetParam());
    const long long from = outputBytes();
    waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(playlist::queue().currentIndex, 1);
    const std::vector<std::string> spoken = spokenTexts();
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "second.wav"), 1);
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "third.wav"), 0);
    EXPECT_GT(outputPeak(from, outputBytes()), 0.05f) << "the second item is heard";
}

// Seeks by key while playing, as a repeating key sends them: the position follows what is heard
// and seeks past the end stop there until playing on ends the item once.
TEST_P(AppTempo, KeySeeksFollowThePositionAndRunPastTheEndOnce) {
    writeSettings("[Advanced]\nTempoAlgorithm=" + std::to_string(GetParam()) +
                  "\n[Playback]\nTempo=50\n[Speech]\nTrackChange=1\n[Movement]\nSeek5s=1\nSeek10s=1\nCurrentSeek=1\n");
    const std::string first = makeSine("first.wav", 440, 25.0);
    const std::string second = makeSine("second.wav", 660, 6.0);
    ASSERT_TRUE(start({first, second}));
    ASSERT_TRUE(waitForSpeech("first.wav"));
    EXPECT_TRUE(engine::isPlaying());
    EXPECT_EQ(tempo::currentTempoProcessor()->kind(), GetParam());
    press(Qt::Key_Period);
    EXPECT_TRUE(waitForSpeech("10 seconds"));

    // What the output stream has played (a loaded machine's disk device may write slower or
    // faster than real time, so the wall clock says nothing of what was heard).
    auto heard = [] {
        const audio::Handle out = engine::engine().outputStream;
        return audio::channelBytes2Seconds(out, audio::channelGetPosition(out));
    };
    // At tempo +50 each second heard is 1.5 s of the file; the position may lead what was
    // played by no more than the output's own buffer.
    const double before = engine::currentPosition();
    EXPECT_LT(before, heard() * 1.5 + 0.5) << "the position runs ahead of what is heard (" << heard() << " s heard)";
    press(Qt::Key_Right);
    EXPECT_NEAR(engine::currentPosition(), before + 10.0, 0.5);
    // Over three seconds heard, so that the steps in which a processor hands its output on
    // (a tenth of a second and more) do not decide the measured rate.
    const double p0 = engine::currentPosition(), h0 = heard();
    waitUntil([] { return false; }, 3.0);
    EXPECT_NEAR((engine::currentPosition() - p0) / (heard() - h0), 1.5, 0.1);

    // Seeks past the end stop at the item's length, paused, and stay on the item; playing on
    // from there ends it once and the next one starts.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
    waitUntil([] { return false; }, 1.0);
    EXPECT_EQ(playlist::queue().currentIndex, 0);
    EXPECT_FALSE(engine::isPlaying());
    EXPECT_NEAR(engine::currentPosition(), 25.0, 0.2);
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForSpeech("second.wav"));
    waitUntil([] { return false; }, 1.0);
    EXPECT_EQ(playlist::queue().currentIndex, 1);
    const std::vector<std::string> spoken = spokenTexts();
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "second.wav"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppTempo, ::testing::Values(int{tempo::kSpeedy}, int{tempo::kSignalsmith}),
                         [](const auto& info) { return info.param == tempo::kSpeedy ? "Speedy" : "Signalsmith"; });

}  // namespace
}  // namespace apptest
