#include "speech_signal.h"
#include "tempo_fixture.h"
#include "tempo/speedy_processor.h"

#include <algorithm>
#include <numeric>

using namespace tempotest;

namespace {

class SpeedyTest : public TempoFixture {
protected:
    void TearDown() override {
        tempo::setSpeedyOptions({});
        TempoFixture::TearDown();
    }
};

double durationOf(const std::vector<Segment>& segments) {
    return std::accumulate(segments.begin(), segments.end(), 0.0,
                           [](double sum, const Segment& s) { return sum + static_cast<double>(s.end - s.start); });
}

// Speech at speed 2 with the nonlinear speed-up keeps its length target while squeezing pauses
// more than words; without it everything is squeezed alike; at speed 1 it passes through.
TEST_F(SpeedyTest, SpeechLikeSignalIsStretchedAsEachModeShould) {
    constexpr int kRate = 44100;
    const SpeechSignal speech = makeSpeech(kRate, 20.0);
    const std::string path = dir.file("speech.wav");
    ASSERT_TRUE(testsupport::writeFloatWav(path, speech.samples, kRate, 1));
    const std::vector<Segment> inBursts = findBursts(speech.samples, kRate);
    ASSERT_EQ(inBursts.size(), speech.bursts.size());
    const double inLength = static_cast<double>(speech.samples.size());
    const double inSound = durationOf(inBursts), inPause = inLength - inSound;
    ASSERT_NEAR(inPause / inLength, 0.4, 0.05);

    struct Case {
        const char* name;
        bool nonlinear;
        float tempo;
        double length;           // output / input, within lengthTolerance
        double lengthTolerance;
        double minPauseShrink, maxPauseShrink;  // input pause time / output pause time
        double minSoundShrink, maxSoundShrink;  // the same for the bursts
    } cases[] = {
        {"nonlinear, speed 2", true, 100.0f, 0.5, 0.01, 2.5, 100.0, 1.0, 1.8},
        {"linear, speed 2", false, 100.0f, 0.5, 0.02, 1.8, 2.2, 1.8, 2.2},
        {"speed 1", true, 0.0f, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tempo::setSpeedyOptions({c.nonlinear});
        tempo::SpeedyProcessor p;
        p.setTempo(c.tempo);
        open(p, path);
        const std::vector<float> out = pullAll(p, 1);
        EXPECT_NEAR(out.size() / inLength, c.length, c.length * c.lengthTolerance + 1e-9);

        const std::vector<Segment> outBursts = findBursts(out, kRate);
        ASSERT_EQ(outBursts.size(), inBursts.size()) << "a burst was lost or split";
        const double outSound = durationOf(outBursts), outPause = out.size() - outSound;
        EXPECT_GE(inPause / outPause, c.minPauseShrink - 0.02);
        EXPECT_LE(inPause / outPause, c.maxPauseShrink + 0.02);
        EXPECT_GE(inSound / outSound, c.minSoundShrink - 0.02);
        EXPECT_LE(inSound / outSound, c.maxSoundShrink + 0.02);
        for (std::size_t i = 0; i < outBursts.size(); ++i) {
            // Measured away from the noise onset and the edges.
            const Segment& b = outBursts[i];
            const std::size_t margin = (b.end - b.start) / 5;
            EXPECT_NEAR(fundamentalOf(out, 1, kRate, b.start + margin, b.end - margin), speech.bursts[i].f0,
                        speech.bursts[i].f0 * 0.01)
                << "burst " << i;
        }
        if (c.tempo == 0.0f) {
            ASSERT_EQ(out.size(), speech.samples.size());
            float worst = 0.0f;
            for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - speech.samples[i]));
            EXPECT_LE(worst, 1.001f / 32767.0f) << "more than 16-bit quantisation";
        }
    }
}

// A hot recording (samples beyond full scale) is clipped on its way through, never wrapped.
TEST_F(SpeedyTest, SamplesBeyondFullScaleAreClippedNotWrapped) {
    std::vector<float> hot(44100 * 2);
    for (std::size_t i = 0; i < hot.size() / 2; ++i)
        hot[2 * i] = hot[2 * i + 1] = static_cast<float>(1.5 * std::sin(2 * M_PI * 200 * i / 44100.0));
    const std::string path = dir.file("hot.wav");
    ASSERT_TRUE(testsupport::writeFloatWav(path, hot, 44100, 2));
    tempo::SpeedyProcessor p;
    open(p, path);
    const std::vector<float> out = pullAll(p, 2);
    ASSERT_EQ(out.size(), hot.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], std::clamp(hot[i], -1.0f, 1.0f), 1.001f / 32767.0f) << "sample " << i;
}

// At the end of the source the kit's last frames are played, then the stream ends; tempo
// beyond the range (hand-edited settings) is held at speed 6.
TEST_F(SpeedyTest, PlaysTheKitsTailAndCapsTheSpeed) {
    const std::string path = dir.file("tone.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 300, 3.0));
    struct Case {
        float tempo;
        double speed;
    } cases[] = {{50.0f, 1.5}, {1000.0f, 6.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        tempo::setSpeedyOptions({false});
        tempo::SpeedyProcessor p;
        p.setTempo(c.tempo);
        open(p, path);
        const std::vector<float> out = pullAll(p, 2);
        EXPECT_NEAR(out.size() / 2.0, 3 * 44100 / c.speed, 3 * 44100 / c.speed * 0.01);
        // The last 20 ms are still the tone: nothing was cut off.
        const std::size_t frames = out.size() / 2;
        double sum = 0.0;
        for (std::size_t i = frames - 882; i < frames; ++i) sum += out[2 * i] * out[2 * i];
        EXPECT_GT(std::sqrt(sum / 882), 0.05);  // ffmpeg's sine: amplitude 1/8
        std::vector<float> more(2 * 512);
        EXPECT_EQ(p.fill(more.data(), 512), -1);
        EXPECT_EQ(p.fill(more.data(), 512), -1);
    }
}

}  // namespace
