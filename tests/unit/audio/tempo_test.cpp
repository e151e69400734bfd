#include "audio/audio.h"
#include "layer_fixture.h"
#include "signal_analysis.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
