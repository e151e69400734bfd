#include "audio/audio.h"
#include "layer_fixture.h"
#include "signal_analysis.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace audiotest;

namespace {

class TempoTest : public SilentLayerTest {
protected:
    void SetUp() override {
        SilentLayerTest::SetUp();
        ASSERT_TRUE(testsupport::makeSine(sine, 440, 2.0));
    }

    audio::Handle tempoStream() {
        const audio::Handle source = audio::streamCreateFile(sine, audio::kDecode);
        EXPECT_NE(source, 0u);
        const audio::Handle tempo = audio::tempoCreate(source, audio::kDecode | audio::kFreeSource);
        EXPECT_NE(tempo, 0u);
        return tempo;
    }

    std::string sine = dir.file("sine.flac");
};

TEST_F(TempoTest, TempoPitchAndRateChangeDurationAndFrequency) {
    struct Case {
        audio::Attrib attrib;
        float value;
        double seconds;
        double hz;
    } cases[] = {
        {audio::Attrib::kTempo, 0.0f, 2.0, 440.0},
        {audio::Attrib::kTempo, 100.0f, 1.0, 440.0},
        {audio::Attrib::kTempo, -50.0f, 4.0, 440.0},
        {audio::Attrib::kTempoPitch, 12.0f, 2.0, 880.0},
        {audio::Attrib::kTempoFreq, 88200.0f, 1.0, 880.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute " << static_cast<int>(c.attrib) << " = " << c.value);
        const audio::Handle h = tempoStream();
        ASSERT_TRUE(audio::channelSetAttribute(h, c.attrib, c.value));
        float back = 0;
        ASSERT_TRUE(audio::channelGetAttribute(h, c.attrib, back));
        EXPECT_EQ(back, c.value);
        const std::vector<float> pcm = decodeAll(h, 2);
        EXPECT_NEAR(pcm.size() / 2 / 44100.0, c.seconds, c.seconds * 0.03);
        // Away from the edges, where SoundTouch fades in and out.
        EXPECT_NEAR(frequencyOf(pcm, 2, 44100, 4410, pcm.size() / 2 - 4410), c.hz, c.hz * 0.01);
        // Length and position stay in the source's time.
        EXPECT_EQ(audio::channelGetLength(h), 2 * 44100 * 8);
        EXPECT_NEAR(audio::channelGetPosition(h) / 8.0, 2 * 44100.0, 100.0);
        EXPECT_TRUE(audio::streamFree(h));
    }
}

// After a seek, nothing SoundTouch still held from before it comes out.
TEST_F(TempoTest, SeekDropsWhatWasBuffered) {
    const std::string steps = dir.file("steps.flac");
    ASSERT_TRUE(makeToneSteps(steps));
    const audio::Handle source = audio::streamCreateFile(steps, audio::kDecode);
    const audio::Handle h = audio::tempoCreate(source, audio::kDecode | audio::kFreeSource);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kTempo, 50.0f));
    std::vector<float> before(2 * 8000);
    ASSERT_EQ(audio::channelGetData(h, before.data(), 8000), 8000);
    EXPECT_NEAR(frequencyOf(before, 2, 44100, 2000), 440.0, 5.0);

    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 1.25), audio::kPosFlush));
    EXPECT_EQ(audio::channelGetPosition(h), audio::channelSeconds2Bytes(h, 1.25));
    const std::vector<float> after = decodeAll(h, 2);
    // Only the 880 Hz half remains: 0.75 s of source at 1.5x speed.
    EXPECT_NEAR(after.size() / 2 / 44100.0, 0.5, 0.03);
    EXPECT_NEAR(frequencyOf(after, 2, 44100, 0, 4410), 880.0, 10.0);
    EXPECT_NEAR(frequencyOf(after, 2, 44100), 880.0, 5.0);
}

// The largest difference between neighbouring samples of channel 0 from frame `from` on: a
// click is a jump far above what the tone itself moves between two samples.
double largestStep(const std::vector<float>& pcm, int channels, std::size_t from) {
    double largest = 0.0;
    for (std::size_t i = from + 1; i < pcm.size() / channels; ++i)
        largest = std::max(largest, static_cast<double>(std::abs(pcm[i * channels] - pcm[(i - 1) * channels])));
    return largest;
}

// Steps of tempo, pitch and rate while the tone plays, as the keys make them: none is heard as
// a click, including steps onto, off and across the neutral values, where SoundTouch changes
// its inner layout.
TEST_F(TempoTest, StepsAreSmooth) {
    const std::string tone = dir.file("tone.flac");
    ASSERT_TRUE(testsupport::makeSine(tone, 440, 6.0));
    const audio::Handle plain = audio::streamCreateFile(tone, audio::kDecode);
    const double toneStep = largestStep(decodeAll(plain, 2), 2, 0);
    audio::streamFree(plain);
    ASSERT_GT(toneStep, 0.0);

    using A = audio::Attrib;
    struct Step {
        A attrib;
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double highest;  // the highest frequency heard, as a multiple of the tone's
    } cases[] = {
        {"tempo", {{A::kTempo, 10}, {A::kTempo, 20}, {A::kTempo, 10}, {A::kTempo, 0}, {A::kTempo, -10}, {A::kTempo, 0}}, 1.0},
        {"pitch up and back", {{A::kTempoPitch, 1}, {A::kTempoPitch, 2}, {A::kTempoPitch, 1}, {A::kTempoPitch, 0}}, 1.13},
        {"pitch down across 0 and up",
         {{A::kTempoPitch, -1}, {A::kTempoPitch, -2}, {A::kTempoPitch, -1}, {A::kTempoPitch, 0}, {A::kTempoPitch, 1},
          {A::kTempoPitch, -1}},
         1.06},
        {"pitch with tempo",
         {{A::kTempo, 20}, {A::kTempoPitch, 1}, {A::kTempoPitch, 0}, {A::kTempoPitch, -1}, {A::kTempo, 0}, {A::kTempoPitch, 0}},
         1.06},
        {"rate", {{A::kTempoFreq, 48510}, {A::kTempoFreq, 44100}, {A::kTempoFreq, 39690}, {A::kTempoFreq, 44100}}, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const audio::Handle source = audio::streamCreateFile(tone, audio::kDecode);
        const audio::Handle h = audio::tempoCreate(source, audio::kDecode | audio::kFreeSource);
        ASSERT_NE(h, 0u);
        std::vector<float> pcm;
        std::vector<float> block(2 * 441);
        std::size_t next = 0;
        // 10 ms blocks, as an output device pulls them; a step every quarter of a second.
        for (int i = 0; i < 500; ++i) {
            if (i % 25 == 24 && next < c.steps.size()) {
                ASSERT_TRUE(audio::channelSetAttribute(h, c.steps[next].attrib, c.steps[next].value));
                ++next;
            }
            const int n = audio::channelGetData(h, block.data(), 441);
            if (n < 0) break;
            pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * n);
        }
        EXPECT_EQ(next, c.steps.size());
        // SoundTouch fades the sound in at its start.
        EXPECT_LT(largestStep(pcm, 2, 4410), toneStep * c.highest * 1.2);
        audio::streamFree(h);
    }
}

// A DSF file (DSD64, stereo) holding `seconds` of a sine of `hz` at half scale, made by a
// first-order delta-sigma modulator: ffmpeg reads DSD but cannot write it.
std::string dsfFile(double hz, double seconds) {
    constexpr std::uint32_t kBitRate = 2822400, kBlock = 4096;
    const auto bitsPerChannel = static_cast<std::uint64_t>(kBitRate * seconds);
    std::string bits((bitsPerChannel + 7) / 8, '\0');
    double sum = 0.0, out = 0.0;
    for (std::uint64_t i = 0; i < bitsPerChannel; ++i) {
        sum += 0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kBitRate) - out;
        out = sum >= 0.0 ? 1.0 : -1.0;
        if (out > 0) bits[i / 8] = static_cast<char>(bits[i / 8] | (1 << (i % 8)));  // oldest bit lowest
    }
    const std::size_t blocks = (bits.size() + kBlock - 1) / kBlock;
    bits.resize(blocks * kBlock, '\x69');  // DSD's idle pattern
    std::string data;
    for (std::size_t b = 0; b < blocks; ++b)
        for (int channel = 0; channel < 2; ++channel) data += bits.substr(b * kBlock, kBlock);
    auto le = [](std::uint64_t v, int bytes) {
        std::string s;
        for (int k = 0; k < bytes; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
        return s;
    };
    const std::string fmt = "fmt " + le(52, 8) + le(1, 4) + le(0, 4) + le(2, 4) + le(2, 4) + le(kBitRate, 4) + le(1, 4) +
                            le(bitsPerChannel, 8) + le(kBlock, 4) + le(0, 4);
    const std::string chunk = "data" + le(12 + data.size(), 8) + data;
    return "DSD " + le(28, 8) + le(28 + fmt.size() + chunk.size(), 8) + le(0, 8) + fmt + chunk;
}

// SoundTouch takes no rate above 192 kHz: such sources are decoded at half their rate (or a
// quarter...), and play, seek and stretch like any other.
TEST_F(TempoTest, SourcesAbove192kHzPlay) {
    const std::string wav = dir.file("384k.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 1000, 1.0, 384000));
    const std::string dsf = dir.write("dsd64.dsf", dsfFile(1000, 1.0));
    struct Case {
        std::string path;
        int rate;
    } cases[] = {{wav, 192000}, {dsf, 176400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const audio::Handle source = audio::streamCreateFile(c.path, audio::kDecode);
        ASSERT_NE(source, 0u) << audio::lastError();
        const audio::Handle h = audio::tempoCreate(source, audio::kDecode | audio::kFreeSource);
        ASSERT_NE(h, 0u) << audio::lastError();
        audio::ChannelInfo info;
        ASSERT_TRUE(audio::channelGetInfo(h, info));
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetLength(h)), 1.0, 0.02);
        ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kTempo, 100.0f));
        ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 0.5), audio::kPosFlush));
        const std::vector<float> pcm = decodeAll(h, 2);
        EXPECT_NEAR(pcm.size() / 2.0 / c.rate, 0.25, 0.02);
        EXPECT_NEAR(frequencyOf(pcm, 2, c.rate, c.rate / 50, pcm.size() / 2 - c.rate / 50), 1000.0, 10.0);
        EXPECT_TRUE(audio::streamFree(h));
    }
    // A stream the layer does not decode itself: the tempo stream is refused, nothing thrown.
    const audio::Handle user = audio::streamCreateUser(384000, 2, audio::kDecode, [](float*, int frames) { return frames; });
    ASSERT_NE(user, 0u);
    EXPECT_EQ(audio::tempoCreate(user, audio::kDecode | audio::kFreeSource), 0u);
    EXPECT_EQ(audio::lastError(), audio::kErrFormat);
    audio::streamFree(user);
}

TEST_F(TempoTest, SourceMustBeADecodingStreamAndIsFreedWithIt) {
    const audio::Handle playing = audio::streamCreateFile(sine, 0);
    ASSERT_NE(playing, 0u);
    EXPECT_EQ(audio::tempoCreate(playing, 0), 0u);
    EXPECT_EQ(audio::lastError(), audio::kErrIllParam);

    const audio::Handle source = audio::streamCreateFile(sine, audio::kDecode);
    const audio::Handle owned = audio::tempoCreate(source, audio::kFreeSource);
    ASSERT_NE(owned, 0u);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(owned, info));
    EXPECT_EQ(info.type, audio::ChannelType::kTempo);
    EXPECT_EQ(info.freq, 44100);
    EXPECT_EQ(info.codec, "flac");
    EXPECT_TRUE(audio::streamFree(owned));
    EXPECT_FALSE(audio::channelGetInfo(source, info));
    EXPECT_EQ(audio::lastError(), audio::kErrHandle);
}

}  // namespace
