/*
 * Checks the audio layer's file decoding against media that ffmpeg generates at test time. It
 * covers the format, rate, channels and codec reported, the decoded length and pitch, exact and
 * lossy seeking, tag blocks, the error codes for unplayable input, and calls made before init or
 * on bad handles. Each DecodeTest case starts with the layer open and a fresh temporary folder
 * from SilentLayerTest. Decoded audio is interleaved float, so positions and lengths are in bytes,
 * 4 for each sample of each channel.
 */
#include "audio/audio.h"
#include "layer_fixture.h"
#include "signal_analysis.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace audiotest;

namespace {

// This fixture adds nothing: it inherits the open layer and the temporary folder dir.
class DecodeTest : public SilentLayerTest {};

struct FormatCase {
    const char* file;
    std::vector<std::string> encoder;  // ffmpeg options for the output
    int rate;
    int channels;
    // For example, 0.03 for AAC at 44100 Hz allows 1323 frames either way, plus one.
    double lengthTolerance;  // frames may differ by this share (codec priming and padding)
    const char* codec;
};

TEST_F(DecodeTest, GeneratedSinesDecodeToTheirLengthAndFrequency) {
    const FormatCase cases[] = {
        {"a.wav", {}, 44100, 2, 0.0, "pcm_s16le"},
        {"mono48.wav", {}, 48000, 1, 0.0, "pcm_s16le"},
        {"a.aiff", {}, 44100, 2, 0.0, "pcm_s16be"},
        {"a.flac", {}, 44100, 2, 0.0, "flac"},
        {"a.mp3", {"-b:a", "128k"}, 44100, 2, 0.0, "mp3"},
        {"a.ogg", {"-c:a", "libvorbis"}, 44100, 2, 0.01, "vorbis"},
        {"a.opus", {"-c:a", "libopus"}, 48000, 2, 0.01, "opus"},
        {"a.m4a", {"-c:a", "aac"}, 44100, 2, 0.03, "aac"},
        {"b.m4b", {"-c:a", "alac", "-f", "mp4"}, 44100, 2, 0.0, "alac"},
        {"a.wma", {"-c:a", "wmav2"}, 44100, 2, 0.03, "wmav2"},
        {"a.wv", {}, 44100, 2, 0.0, "wavpack"},
    };
    // One ffmpeg run writes every file.
    std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
    // Each output's -ar, -ac and encoder options come before its path, so every file is encoded
    // from the same one-second 48 kHz sine.
    for (const FormatCase& c : cases) {
        args.insert(args.end(), {"-ar", std::to_string(c.rate), "-ac", std::to_string(c.channels)});
        args.insert(args.end(), c.encoder.begin(), c.encoder.end());
        args.push_back(dir.file(c.file));
    }
    ASSERT_TRUE(testsupport::ffmpeg(args));
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        const audio::Handle h = audio::streamCreateFile(path, audio::kDecode);
        ASSERT_NE(h, 0u) << audio::lastError();
        audio::ChannelInfo info;
        ASSERT_TRUE(audio::channelGetInfo(h, info));
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.codec, c.codec);
        const std::vector<float> pcm = decodeAll(h, c.channels);
        // The frame count is samples divided by channels, and the expected 1.0 * rate is one
        // second of frames: 44100 for most cases.
        const double frames = static_cast<double>(pcm.size() / c.channels);
        const double expected = 1.0 * c.rate;
        EXPECT_NEAR(frames, expected, expected * c.lengthTolerance + 1);
        const std::int64_t length = audio::channelGetLength(h);
        // channelGetLength is in bytes of float frames, so dividing by 4 * channels gives frames;
        // it is checked more loosely, within 3 percent, for every format.
        EXPECT_NEAR(static_cast<double>(length) / (4.0 * c.channels), expected, expected * 0.03 + 1);
        EXPECT_NEAR(frequencyOf(pcm, c.channels, c.rate), 440.0, 1.0);
        // channelBytes2Seconds turns the byte length back into time, which should be about one
        // second for every file.
        EXPECT_NEAR(audio::channelBytes2Seconds(h, length), 1.0, 0.03);
        EXPECT_TRUE(audio::streamFree(h));
    }
}

// Seeking lands on the exact frame: what follows equals a straight decode from there.
TEST_F(DecodeTest, SeekIsSampleAccurate) {
    // A sweep, so that every frame differs from its neighbours.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=sin(200*t*t):s=44100:d=3", "-ac", "2",
                                     dir.file("s.flac"), "-ac", "2", dir.file("s.wav"), "-ac", "2", dir.file("s.wv")}));
    for (const char* name : {"s.flac", "s.wav", "s.wv"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const audio::Handle h = audio::streamCreateFile(path, audio::kDecode);
        ASSERT_NE(h, 0u);
        const std::vector<float> all = decodeAll(h, 2);
        // Frame 0 is tried last, after the later positions, so a seek back to the start is checked
        // too.
        for (std::int64_t frame : {12345LL, 100000LL, 0LL}) {
            // Positions are in bytes of stereo float frames, 8 bytes each, so frame 12345 is byte
            // 98760.
            ASSERT_TRUE(audio::channelSetPosition(h, frame * 8, audio::kPosFlush));
            EXPECT_EQ(audio::channelGetPosition(h), frame * 8);
            std::vector<float> part(2000);
            ASSERT_EQ(audio::channelGetData(h, part.data(), 1000), 1000);
            // Every sample of the 1000 frames read must equal the straight decode starting at
            // frame * 2 in the interleaved buffer.
            for (int i = 0; i < 2000; ++i) ASSERT_EQ(part[i], all[frame * 2 + i]) << "sample " << i << " after " << frame;
            EXPECT_EQ(audio::channelGetPosition(h), (frame + 1000) * 8);
        }
        // This byte position is 4 seconds in, past the end of the 3-second files, so the seek
        // fails with kErrPosition.
        EXPECT_FALSE(audio::channelSetPosition(h, 4 * 44100 * 8, 0));
        EXPECT_EQ(audio::lastError(), audio::kErrPosition);
        audio::streamFree(h);
    }
}

// Lossy frames overlap, so a seek in MP3 or AAC cannot reproduce a straight decode bit for bit;
// it must still land on the same sample.
TEST_F(DecodeTest, LossySeekLandsOnTheSameSample) {
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(200*t*t):s=44100:d=3", "-ac", "2",
                                     dir.file("s.mp3"), "-ac", "2", dir.file("s.m4a"), "-ac", "2", dir.file("s.ogg")}));
    for (const char* name : {"s.mp3", "s.m4a", "s.ogg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const audio::Handle h = audio::streamCreateFile(path, audio::kDecode);
        ASSERT_NE(h, 0u);
        const std::vector<float> all = decodeAll(h, 2);
        const std::int64_t frame = 70000;
        ASSERT_TRUE(audio::channelSetPosition(h, frame * 8, audio::kPosFlush));
        // This holds 2000 stereo frames, which is 4000 floats.
        std::vector<float> part(2 * 2000);
        ASSERT_EQ(audio::channelGetData(h, part.data(), 2000), 2000);
        int best = 0;
        double bestError = 1e30;
        // The loop slides the read part against the straight decode by up to 3000 frames each way,
        // comparing the left channel every fourth frame; each sum stops once it exceeds the best
        // so far.
        for (int offset = -3000; offset <= 3000; ++offset) {
            double error = 0;
            for (int i = 0; i < 2000 && error < bestError; i += 4) {
                const double d = part[i * 2] - all[(frame + offset + i) * 2];
                error += d * d;
            }
            if (error < bestError) bestError = error, best = offset;
        }
        // Offset 0 winning means the seek landed on frame 70000, even though the samples may
        // differ slightly.
        EXPECT_EQ(best, 0);
        // And it is sound, not the silence of a decoder that starts cold.
        EXPECT_GT(rmsOf(part, 0, 200), 0.1);
        audio::streamFree(h);
    }
}

TEST_F(DecodeTest, TagBlocksFromFileAndContainer) {
    const std::string flac = dir.file("t.flac");
    ASSERT_TRUE(testsupport::makeSine(flac, 440, 0.5, 44100, 2, {"-metadata", "title=Sine Song", "-metadata", "artist=Tester"}));
    audio::Handle h = audio::streamCreateFile(flac, audio::kDecode);
    ASSERT_NE(h, 0u);
    // A FLAC file's tags come back as Vorbis comment entries of the form key=value, and there is
    // no ID3v2 block.
    audio::TagBlock vorbis = audio::channelGetTags(h, audio::TagType::kOgg);
    ASSERT_TRUE(vorbis.present);
    // FFmpeg hands Vorbis comment keys over in lower case.
    EXPECT_NE(std::find(vorbis.entries.begin(), vorbis.entries.end(), "title=Sine Song"), vorbis.entries.end());
    EXPECT_FALSE(audio::channelGetTags(h, audio::TagType::kId3v2).present);
    audio::streamFree(h);

    const std::string mp3 = dir.file("t.mp3");
    ASSERT_TRUE(testsupport::makeSine(mp3, 440, 0.5, 44100, 2,
                                      {"-metadata", "title=Mp3 Title", "-write_id3v1", "1", "-id3v2_version", "3"}));
    h = audio::streamCreateFile(mp3, audio::kDecode);
    ASSERT_NE(h, 0u);
    const audio::TagBlock id3v2 = audio::channelGetTags(h, audio::TagType::kId3v2);
    ASSERT_TRUE(id3v2.present);
    EXPECT_EQ(id3v2.raw.substr(0, 3), "ID3");
    EXPECT_NE(id3v2.raw.find("Mp3 Title"), std::string::npos);
    const audio::TagBlock id3v1 = audio::channelGetTags(h, audio::TagType::kId3);
    ASSERT_TRUE(id3v1.present);
    ASSERT_EQ(id3v1.raw.size(), 128u);
    // An ID3v1 tag is 128 bytes: TAG, then the title padded to 30 bytes, so the nine bytes after
    // TAG are the title.
    EXPECT_EQ(id3v1.raw.substr(3, 9), "Mp3 Title");
    float vbr = -1;
    EXPECT_TRUE(audio::channelGetAttribute(h, audio::Attrib::kVbr, vbr));
    // The test expects a constant-bitrate file: a VBR attribute of 0 and a bitrate within 1 kbit/s
    // of 128.
    EXPECT_EQ(vbr, 0.0f);
    float kbps = 0;
    EXPECT_TRUE(audio::channelGetAttribute(h, audio::Attrib::kBitrate, kbps));
    EXPECT_NEAR(kbps, 128.0f, 1.0f);
    audio::streamFree(h);

    // Chapters from an FFmpeg metadata file, written into an M4B.
    const std::string meta = dir.write("chapters.txt",
                                       ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Opening\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Second part\n");
    const std::string m4b = dir.file("book.m4b");
    // Input 1 supplies only the chapters, and the audio comes from input 0.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", meta, "-map", "0",
                                     "-map_chapters", "1", "-c:a", "aac", "-f", "mp4", m4b}));
    h = audio::streamCreateFile(m4b, audio::kDecode);
    ASSERT_NE(h, 0u);
    const audio::TagBlock chapters = audio::channelGetTags(h, audio::TagType::kChapters);
    ASSERT_EQ(chapters.entries.size(), 2u);
    // Each entry is the start in seconds with three decimals, an equals sign and the title, so
    // START=500 at a timebase of 1/1000 gives 0.500.
    EXPECT_EQ(chapters.entries[0], "0.000=Opening");
    EXPECT_EQ(chapters.entries[1], "0.500=Second part");
    audio::streamFree(h);
}

// A WAV header declaring a codec nobody knows.
std::string wavWithFormatTag(unsigned tag) {
    // Apart from the tag, this is a 16-bit stereo 44100 Hz WAV: block align 4 and 4000 data bytes
    // of 0x11, so 1000 frames.
    std::string w = "RIFF";
    auto le32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xff); };
    auto le16 = [&](std::uint16_t v) { w += static_cast<char>(v & 0xff); w += static_cast<char>(v >> 8); };
    le32(36 + 4000);
    w += "WAVEfmt ";
    le32(16);
    le16(static_cast<std::uint16_t>(tag));
    le16(2);
    le32(44100);
    le32(44100 * 4);
    le16(4);
    le16(16);
    w += "data";
    le32(4000);
    w += std::string(4000, '\x11');
    return w;
}

TEST_F(DecodeTest, UnplayableFilesGiveTheirErrorCode) {
    const std::string flac = dir.file("whole.flac");
    ASSERT_TRUE(testsupport::makeSine(flac, 440, 2.0));
    const std::string whole = testsupport::readFile(flac);
    // This keeps the first half of a 2-second FLAC: a start that decodes, with no proper end.
    const std::string truncated = dir.write("cut.flac", whole.substr(0, whole.size() / 2));
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("missing.mp3"), audio::kErrFileOpen},
        {dir.path(), audio::kErrFileOpen},  // a folder
        {dir.write("notes.mp3", "These are my shopping notes, not music.\n"), audio::kErrFileForm},
        {dir.write("empty.flac", ""), audio::kErrFileForm},
        {dir.write("odd.wav", wavWithFormatTag(0x7777)), audio::kErrCodec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // On failure the call returns handle 0 and leaves the reason in lastError.
        EXPECT_EQ(audio::streamCreateFile(c.path, audio::kDecode), 0u);
        EXPECT_EQ(audio::lastError(), c.error);
    }
    // A cut-off FLAC plays what it holds, and ends.
    const audio::Handle h = audio::streamCreateFile(truncated, audio::kDecode);
    ASSERT_NE(h, 0u);
    const std::vector<float> pcm = decodeAll(h, 2);
    // At least 20000 frames are decoded from the kept half, and fewer than the whole file's 88200.
    EXPECT_GT(pcm.size() / 2, 20000u);
    EXPECT_LT(pcm.size() / 2, 2 * 44100u);
    EXPECT_NEAR(frequencyOf(pcm, 2, 44100), 440.0, 1.0);
    // Decoding up to the cut-off stops the stream rather than leaving it active.
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStopped);
}

TEST_F(DecodeTest, CallsBeforeInitAndOnBadHandlesFail) {
    // free undoes the fixture's init, so the next call meets an uninitialised layer; the init
    // below reopens the layer for TearDown.
    audio::free();
    EXPECT_EQ(audio::streamCreateFile("/nonexistent.wav", audio::kDecode), 0u);
    EXPECT_EQ(audio::lastError(), audio::kErrInit);
    ASSERT_TRUE(audio::init(0, 44100));
    // A second init while the layer is open fails with kErrAlready.
    EXPECT_FALSE(audio::init(0, 44100));
    EXPECT_EQ(audio::lastError(), audio::kErrAlready);
    EXPECT_EQ(audio::currentDevice(), 0);
    // 12345 is a handle this test never created, so the length is -1 and the error is kErrHandle.
    EXPECT_EQ(audio::channelGetLength(12345), -1);
    EXPECT_EQ(audio::lastError(), audio::kErrHandle);
    EXPECT_FALSE(audio::streamFree(12345));
}

}  // namespace

namespace {

TEST(FormatGroups, ThisBuildDecodesEveryGroupButCds) {
    for (const char* group : {"flac", "opus", "wma", "wavpack", "ape", "alac", "midi", "dsd", "hls", "mix", "aac"})
        EXPECT_TRUE(audio::formatGroupAvailable(group)) << group;
    // Audio CDs would need libavdevice's libcdio input, which the layer does not link.
    EXPECT_FALSE(audio::formatGroupAvailable("cd"));
    // A file name and the empty string are not group names, so both report false.
    EXPECT_FALSE(audio::formatGroupAvailable("bassflac.dll"));
    EXPECT_FALSE(audio::formatGroupAvailable(""));
}

}  // namespace
