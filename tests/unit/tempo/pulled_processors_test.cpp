// What the Speedy and Signalsmith processors share: seeking, formats, refusals, positions and
// pulls that do not allocate.
#include "../audio/signal_analysis.h"
#include "support/allocation_counter.h"
#include "tempo_fixture.h"
#include "tempo/signalsmith_processor.h"
#include "tempo/speedy_processor.h"

#include <memory>

using namespace tempotest;

namespace {

std::unique_ptr<tempo::PulledProcessor> make(int kind) {
    if (kind == tempo::kSpeedy) return std::make_unique<tempo::SpeedyProcessor>();
    return std::make_unique<tempo::SignalsmithProcessor>();
}

class PulledProcessorsTest : public TempoFixture, public ::testing::WithParamInterface<int> {};

// Two seconds at 440 Hz, then two at 880 Hz: after a seek into the second half, not one frame
// of 440 Hz comes out, and the position is the one sought. Positions are of what is heard.
TEST_P(PulledProcessorsTest, SeekDropsEverythingFromBefore) {
    const std::string path = dir.file("steps.flac");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                                     "sine=frequency=880:duration=2", "-filter_complex", "concat=n=2:v=0:a=1",
                                     "-ac", "2", path}));
    auto p = make(GetParam());
    p->setTempo(50.0f);
    open(*p, path);
    EXPECT_NEAR(p->getLength(), 4.0, 0.01);
    const std::vector<float> before = pull(*p, 2, 8192);
    EXPECT_NEAR(audiotest::frequencyOf(before, 2, 44100, 2048), 440.0, 5.0);
    // Made, but nothing of it heard yet (the output never played): the position is still 0.
    EXPECT_NEAR(p->getPosition(), 0.0, 0.01);

    // Seeks while a key repeats, the last one into the 880 Hz half.
    for (double s : {0.5, 1.0, 1.5, 2.5}) p->setPosition(s);
    EXPECT_NEAR(p->getPosition(), 2.5, 0.01);
    const std::vector<float> after = pullAll(*p, 2);
    const std::size_t head = std::min<std::size_t>(after.size() / 2, 4410);
    const std::vector<float> first(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(head) * 2);
    EXPECT_LT(audiotest::toneLevel(first, 2, 44100, 440.0), 0.1 * audiotest::toneLevel(first, 2, 44100, 880.0));
    // 1.5 s of source left, at speed 1.5.
    EXPECT_NEAR(after.size() / 2 / 44100.0, 1.0, 0.03);

    // A seek to the very end: the stream ends at once, and stays ended.
    p->setPosition(p->getLength());
    std::vector<float> buf(2 * 1024);
    int n = 0, calls = 0;
    while ((n = p->fill(buf.data(), 1024)) > 0 && ++calls < 100) {}
    EXPECT_EQ(n, -1);
    EXPECT_EQ(p->fill(buf.data(), 1024), -1);
}

// Mono, six channels, 8 kHz and 192 kHz sources all play; a handle that is no stream is refused
// (so the open falls back to SoundTouch).
TEST_P(PulledProcessorsTest, PlaysOddFormatsAndRefusesWhatIsNoStream) {
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 1}, {48000, 6}, {8000, 2}, {192000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        const std::string path = dir.file("odd" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(testsupport::makeSine(path, 440, 1.0, c.rate, c.channels));
        auto p = make(GetParam());
        p->setTempo(100.0f);
        open(*p, path);
        ASSERT_TRUE(p->hasStream());
        const std::vector<float> out = pullAll(*p, c.channels);
        // About half the length (libsonic is less exact on a pure tone at 8 kHz) and the pitch
        // kept, on the loudest channel (ffmpeg puts a mono tone in the centre of 5.1).
        const std::size_t frames = out.size() / c.channels;
        EXPECT_NEAR(frames / static_cast<double>(c.rate), 0.5, 0.05);
        std::vector<float> loudest;
        for (int ch = 0; ch < c.channels; ++ch) {
            std::vector<float> one(frames);
            for (std::size_t i = 0; i < frames; ++i) one[i] = out[i * c.channels + ch];
            if (audiotest::rmsOf(one) > audiotest::rmsOf(loudest)) loudest.swap(one);
        }
        EXPECT_NEAR(audiotest::frequencyOf(loudest, 1, c.rate, c.rate / 20, frames - c.rate / 20), 440.0, 5.0);
    }
    auto p = make(GetParam());
    EXPECT_EQ(p->createStream(12345, 44100.0f), 0u);
    EXPECT_FALSE(p->hasStream());
}

// Once playing, pulls allocate nothing, whatever the tempo, pitch (and a tempo far beyond the
// settings' range).
TEST_P(PulledProcessorsTest, SteadyPullsDoNotAllocate) {
    const std::string path = dir.file("long.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 330, 30.0));
    auto p = make(GetParam());
    open(*p, path);
    std::vector<float> buf(2 * 1024);
    for (int i = 0; i < 20; ++i) p->fill(buf.data(), 1024);
    int allocations = 0;
    const float tempos[] = {0.0f, 50.0f, 100.0f, -50.0f, 1000.0f};
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0) {
            p->setTempo(tempos[(i / 20) % 5]);
            p->setPitch(static_cast<float>(i % 3) - 1.0f);
        }
        testsupport::startCountingAllocations();
        const int n = p->fill(buf.data(), 1024);
        allocations += testsupport::stopCountingAllocations();
        ASSERT_EQ(n, 1024);
    }
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PulledProcessorsTest, ::testing::Values(tempo::kSpeedy, tempo::kSignalsmith),
                         [](const auto& info) { return info.param == tempo::kSpeedy ? "Speedy" : "Signalsmith"; });

}  // namespace
