#include "../audio/signal_analysis.h"
#include "tempo_fixture.h"
#include "tempo/signalsmith_processor.h"

#include <algorithm>

using namespace tempotest;

namespace {

class SignalsmithTest : public TempoFixture {
protected:
    void TearDown() override {
        tempo::setSignalsmithOptions({});
        TempoFixture::TearDown();
    }
};

// Tempo changes the length and keeps the pitch; pitch changes the pitch and keeps the length.
// Both presets, the whole source played out.
TEST_F(SignalsmithTest, TempoAndPitchChangeLengthAndFrequency) {
    const std::string path = dir.file("tone.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 440, 6.0));
    const double inFrames = 6.0 * 44100;
    struct Case {
        int preset;
        float tempo, pitch;
        double length, hz;
    } cases[] = {
        {0, 100.0f, 0.0f, 0.5, 440.0}, {0, -50.0f, 0.0f, 2.0, 440.0}, {0, 0.0f, 12.0f, 1.0, 880.0},
        {1, 100.0f, 0.0f, 0.5, 440.0}, {1, 0.0f, 12.0f, 1.0, 880.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << " tempo " << c.tempo << " pitch " << c.pitch);
        tempo::setSignalsmithOptions({c.preset, 0});
        tempo::SignalsmithProcessor p;
        p.setTempo(c.tempo);
        p.setPitch(c.pitch);
        open(p, path);
        const std::vector<float> out = pullAll(p, 2);
        const std::size_t frames = out.size() / 2;
        EXPECT_NEAR(frames / inFrames, c.length, c.length * 0.005);
        EXPECT_NEAR(audiotest::frequencyOf(out, 2, 44100, frames / 10, frames * 9 / 10), c.hz, c.hz * 0.005);
    }
}

// Each pull of 1024 source frames at tempo -50 gives 2048 frames; moving the tempo while it
// plays never leaves a gap of silence; and what was held at the end is played out once.
TEST_F(SignalsmithTest, PullsFollowTheSpeedWithoutRunningDry) {
    const std::string path = dir.file("tone.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 440, 20.0));
    tempo::SignalsmithProcessor p;
    p.setTempo(-50.0f);
    const audio::Handle source = open(p, path);
    pull(p, 2, 4096);  // primed and running
    for (int i = 0; i < 20; ++i) {
        const std::int64_t before = audio::channelGetPosition(source);
        ASSERT_EQ(pull(p, 2, 2048).size(), 2u * 2048);
        EXPECT_EQ(audio::channelGetPosition(source) - before, 1024 * 8) << "pull " << i;
    }
    // The longest run of near-silent samples while the tempo goes 0, -50, +100, 0, -50, +100.
    int longest = 0, run = 0;
    const float tempos[] = {0.0f, -50.0f, 100.0f};
    for (int step = 0; step < 60; ++step) {
        p.setTempo(tempos[(step / 10) % 3]);
        for (float v : pull(p, 2, 1024)) {
            run = std::fabs(v) < 1e-3f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_LT(longest, 2 * 8) << "a gap in the output: the ring ran dry";
}

// After priming, the output starts with the source's first frame (within one hop of the
// stretcher): a tone that starts half a second in starts half a second / speed in.
TEST_F(SignalsmithTest, PrimingLinesTheOutputUpWithTheSource) {
    const std::string path = dir.file("late.flac");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=0.5", "-f", "lavfi", "-i",
                                     "sine=frequency=1000:duration=2", "-filter_complex", "concat=n=2:v=0:a=1",
                                     "-ac", "2", path}));
    for (float tempo : {0.0f, 100.0f}) {
        SCOPED_TRACE(tempo);
        tempo::SignalsmithProcessor p;
        p.setTempo(tempo);
        open(p, path);
        const std::vector<float> out = pullAll(p, 2);
        std::size_t onset = 0;
        while (onset < out.size() / 2 && std::fabs(out[2 * onset]) < 0.02f) ++onset;
        const double expected = 22050 / tempo::SignalsmithProcessor::speedFor(tempo, 1.0f);
        EXPECT_NEAR(static_cast<double>(onset), expected, 512.0);
    }
}

// The tonality limit reaches the kit as a fraction of the source rate; the stream plays.
TEST_F(SignalsmithTest, TonalityLimitIsAFractionOfTheRate) {
    const std::string path = dir.file("tone48.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 440, 1.0, 48000));
    tempo::setSignalsmithOptions({0, 8000});
    tempo::SignalsmithProcessor p;
    p.setPitch(5.0f);
    open(p, path);
    EXPECT_FLOAT_EQ(p.tonalityLimit(), 1.0f / 6.0f);
    const std::vector<float> out = pullAll(p, 2);
    EXPECT_NEAR(out.size() / 2.0, 48000.0, 480.0);
    EXPECT_NEAR(audiotest::frequencyOf(out, 2, 48000, 4800, 43200), 440.0 * std::pow(2.0, 5.0 / 12), 3.0);
}

}  // namespace
