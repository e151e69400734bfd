// The Speedy and Signalsmith processors in the real program, playing on SDL's disk driver.
#include "app_fixture.h"

#include "engine/playback_engine.h"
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

INSTANTIATE_TEST_SUITE_P(Kinds, AppTempo, ::testing::Values(int{tempo::kSpeedy}, int{tempo::kSignalsmith}),
                         [](const auto& info) { return info.param == tempo::kSpeedy ? "Speedy" : "Signalsmith"; });

}  // namespace
}  // namespace apptest
