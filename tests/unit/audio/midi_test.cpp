/*
 * Renders a two-note MIDI file through a sound font as decoded float stereo and checks its length,
 * level, decay and seeking. It also checks that a bad font, a truncated MIDI file and a missing
 * file are refused with the right errors. The font is attached before the stream is created and
 * freed after the last read.
 */
#include "audio/audio.h"
#include "layer_fixture.h"
#include "signal_analysis.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

constexpr const char* kTestFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiTest : public SilentLayerTest {};

TEST_F(MidiTest, RendersNotesWithTheSoundFont) {
    const audio::MidiFont font = audio::midiFontInit(kTestFont);
    ASSERT_NE(font, 0u);
    // Attached to handle 0 before the stream exists; the stream gets no font of its own, so
    // whatever it renders comes from this one.
    ASSERT_TRUE(audio::midiStreamSetFont(0, font));
    const std::string path = dir.write("tune.mid", testsupport::twoNoteMidi());
    const audio::Handle h = audio::streamCreateFile(path, audio::kDecode | audio::kMidiSinc);
    ASSERT_NE(h, 0u) << audio::lastError();
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(h, info));
    EXPECT_EQ(info.type, audio::ChannelType::kMidi);
    EXPECT_EQ(info.codec, "midi");
    EXPECT_EQ(info.channels, 2);
    // 0.75 s of notes and a second for them to ring out.
    EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetLength(h)), 1.75, 0.01);
    const std::vector<float> pcm = decodeAll(h, 2);
    // The length is in bytes and each float sample is 4 bytes, so the decode must yield the whole
    // length.
    EXPECT_EQ(static_cast<std::int64_t>(pcm.size()) * 4, audio::channelGetLength(h));
    EXPECT_GT(rmsOf(pcm, 0, 2 * 22050), 0.003);
    // The last 4410 frames of the ring-out must be under a tenth of the level of the first 22050
    // frames.
    EXPECT_LT(rmsOf(pcm, pcm.size() - 2 * 4410), rmsOf(pcm, 0, 2 * 22050) / 10);

    // After a seek into the second note there is sound again.
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 0.55), audio::kPosFlush));
    std::vector<float> part(2 * 4410);
    ASSERT_EQ(audio::channelGetData(h, part.data(), 4410), 4410);
    EXPECT_GT(rmsOf(part), 0.003);
    EXPECT_TRUE(audio::midiFontFree(font));
}

TEST_F(MidiTest, BadFontsAndFilesAreRefused) {
    EXPECT_EQ(audio::midiFontInit(dir.write("font.sf2", "not a sound font")), 0u);
    // This file has a header tag but nothing after it, so it is a format error rather than an open
    // error like the missing file below.
    EXPECT_EQ(audio::midiStreamCreateFile(dir.write("bad.mid", "MThd but nothing more"), audio::kDecode), 0u);
    EXPECT_EQ(audio::lastError(), audio::kErrFileForm);
    EXPECT_EQ(audio::midiStreamCreateFile(dir.file("none.mid"), audio::kDecode), 0u);
    EXPECT_EQ(audio::lastError(), audio::kErrFileOpen);
    EXPECT_FALSE(audio::midiFontFree(12345));
}

}  // namespace
