/*
 * Plays streams through SDL's disk driver and checks what they put on the device. The fixture sets
 * the driver up and starts the layer. Each test starts its streams, waits in playToEnd for the end
 * sync, then calls heard(). heard() frees the layer so the capture is complete, and reads it back
 * as interleaved stereo floats with the silent frames dropped. Because heard() frees everything,
 * positions and states must be checked before calling it. The tests cover rate conversion, tempo,
 * seeking, mixing and DSP priority, user streams, encoders and tap points, the no-sound device and
 * an init that fails.
 */
#include "audio/audio.h"
#include "layer_fixture.h"
#include "signal_analysis.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "sync_waiter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace audiotest;
using testsupport::TempDir;

namespace {

// Plays into SDL's disk driver: the capture file holds what the device played. The driver
// waits 1 ms per 23 ms buffer, so a test runs about twenty times faster than real time
// without writing megabytes of silence while the layer refills.
class OutputTest : public ::testing::Test {
protected:
    // The environment must be set before init(), since the driver is picked and its capture file
    // opened there.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);
        // One refill holds a whole test file, so the unpaced device never runs dry mid-file.
        audio::setConfig(audio::Config::kBufferMs, 5000);
        audio::setConfig(audio::Config::kUpdatePeriodMs, 20);
        // Device -1 at 44100 Hz; every frame count expected from the capture below is at this
        // rate.
        ASSERT_TRUE(audio::init(-1, 44100)) << audio::lastError();
    }
    // Resets both settings so later tests in the process do not inherit the 5 s buffer and 20 ms
    // period.
    void TearDown() override {
        audio::free();
        audio::setConfig(audio::Config::kBufferMs, 500);
        audio::setConfig(audio::Config::kUpdatePeriodMs, 100);
    }

    // The frames of the capture that carry sound (the silence the device played while
    // waiting for data is left out).
    std::vector<float> heard() {
        // Freeing first closes the device, so the capture file is complete before it is read.
        audio::free();
        const std::string raw = testsupport::readFile(capture);
        // Any trailing partial float is cut off by the integer division.
        std::vector<float> all(raw.size() / sizeof(float));
        std::memcpy(all.data(), raw.data(), all.size() * sizeof(float));
        std::vector<float> sound;
        // A frame is kept if either side is non-zero. A frame of the signal that is exactly zero
        // on both sides is dropped too, which the size tolerances absorb.
        for (std::size_t i = 0; i + 1 < all.size(); i += 2)
            if (all[i] != 0.0f || all[i + 1] != 0.0f) sound.insert(sound.end(), {all[i], all[i + 1]});
        return sound;
    }

    void playToEnd(audio::Handle h) {
        SyncWaiter end;
        // The sync is set before play so an end reached at once cannot be missed.
        ASSERT_NE(audio::channelSetSync(h, audio::kSyncEnd | audio::kSyncOnce, end.proc()), 0u);
        ASSERT_TRUE(audio::channelPlay(h, false));
        ASSERT_TRUE(end.wait());
        EXPECT_EQ(end.lastChannel(), h);
        EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStopped);
    }

    TempDir dir;
    std::string capture = dir.file("capture.raw");
};

TEST_F(OutputTest, MonoFileAtAnotherRatePlaysOnBothSidesAndEnds) {
    const std::string wav = dir.file("mono48.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 1.0, 48000, 1));
    const audio::Handle h = audio::streamCreateFile(wav, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kVol, 0.5f));
    playToEnd(h);
    EXPECT_EQ(audio::channelGetPosition(h), audio::channelGetLength(h));
    const std::vector<float> sound = heard();
    // One second at 48000 Hz becomes 44100 frames at the device rate.
    EXPECT_NEAR(sound.size() / 2.0, 44100.0, 50.0);
    for (std::size_t i = 0; i < sound.size(); i += 2) ASSERT_EQ(sound[i], sound[i + 1]);
    EXPECT_NEAR(frequencyOf(sound, 2, 44100), 440.0, 1.0);
    // FFmpeg's sine has an amplitude of 1/8; the volume halves it.
    float peak = 0;
    for (float v : sound) peak = std::max(peak, std::abs(v));
    // Peak is 0.125 × 0.5 = 0.0625.
    EXPECT_NEAR(peak, 0.0625f, 0.002f);
}

TEST_F(OutputTest, TempoStreamPlaysFasterAndReportsSourceTime) {
    const std::string flac = dir.file("sine.flac");
    ASSERT_TRUE(testsupport::makeSine(flac, 440, 2.0));
    const audio::Handle source = audio::streamCreateFile(flac, audio::kDecode);
    const audio::Handle h = audio::tempoCreate(source, audio::kFreeSource);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kTempo, 100.0f));
    // The playback rate on top: 1.25x faster and higher.
    ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kFreq, 44100.0f * 1.25f));
    playToEnd(h);
    // A stereo float frame is 8 bytes, so the position in frames must be the full 2 s of source,
    // 88200 frames, even though playback was quicker.
    EXPECT_NEAR(audio::channelGetPosition(h) / 8.0, 2 * 44100.0, 200.0);
    const std::vector<float> sound = heard();
    // The expected length is 2 s ÷ 2 ÷ 1.25 = 0.8 s, or 35280 frames. This holds the tempo of 100
    // to halving the duration, and the frequency setting to another 1.25.
    EXPECT_NEAR(sound.size() / 2.0, 2 * 44100 / 2.0 / 1.25, 2000.0);
    // Measured away from the first and last 4410 frames. Only the frequency setting raises the
    // pitch: 440 × 1.25 = 550 Hz.
    EXPECT_NEAR(frequencyOf(sound, 2, 44100, 4410, sound.size() / 2 - 4410), 440.0 * 1.25, 5.0);
}

TEST_F(OutputTest, StartsWhereItWasMovedTo) {
    const std::string steps = dir.file("steps.flac");
    ASSERT_TRUE(makeToneSteps(steps));
    const audio::Handle h = audio::streamCreateFile(steps, 0);
    // Moved before play, so playback starts at 1.5 s with nothing buffered from the start.
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 1.5), audio::kPosFlush));
    EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetPosition(h)), 1.5, 1e-6);
    playToEnd(h);
    const std::vector<float> sound = heard();
    // The test expects the steps file to end in half a second of 880 Hz after 1.5 s.
    EXPECT_NEAR(sound.size() / 2.0, 0.5 * 44100, 50.0);
    EXPECT_NEAR(frequencyOf(sound, 2, 44100), 880.0, 2.0);
}

TEST_F(OutputTest, StreamsPlayingTogetherAreMixedAndDspsRunByPriority) {
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav");
    ASSERT_TRUE(testsupport::makeSine(a, 440, 1.0));
    ASSERT_TRUE(testsupport::makeSine(b, 660, 1.0));
    const audio::Handle ha = audio::streamCreateFile(a, 0);
    const audio::Handle hb = audio::streamCreateFile(b, 0);
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);

    std::mutex lock;
    std::vector<int> order;
    // Each DSP logs its id. Only the first four calls are kept, so the first two show which DSP
    // ran first on a buffer.
    auto mark = [&](int id) {
        return [&, id](float* buffer, int frames, int channels) {
            std::lock_guard<std::mutex> g(lock);
            if (order.size() < 4) order.push_back(id);
            // Only stream a is processed, so after this its 440 Hz tone is left only on the left
            // side.
            if (id == 1)  // the low-priority one silences the right side
                for (int i = 0; i < frames; ++i) buffer[i * channels + 1] = 0.0f;
        };
    };
    ASSERT_NE(audio::channelSetDsp(ha, mark(1), 1), 0u);
    // Priority 5 is above 1, so this DSP must run before the one above on each buffer.
    const audio::Handle high = audio::channelSetDsp(ha, mark(2), 5);
    ASSERT_NE(high, 0u);

    SyncWaiter end;
    // Both streams report their end to the same waiter.
    audio::channelSetSync(ha, audio::kSyncEnd, end.proc());
    audio::channelSetSync(hb, audio::kSyncEnd, end.proc());
    ASSERT_TRUE(audio::channelPlay(ha, false));
    ASSERT_TRUE(audio::channelPlay(hb, false));
    ASSERT_TRUE(end.wait(2));
    ASSERT_TRUE(audio::channelRemoveDsp(ha, high));
    // A handle already removed cannot be removed twice.
    EXPECT_FALSE(audio::channelRemoveDsp(ha, high));
    {
        // The lock keeps this read apart from DSP calls that may still be made by the mixer.
        std::lock_guard<std::mutex> g(lock);
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order[0], 2);
        EXPECT_EQ(order[1], 1);
    }
    const std::vector<float> sound = heard();
    EXPECT_GT(toneLevel(sound, 2, 44100, 440), 0.02);
    EXPECT_GT(toneLevel(sound, 2, 44100, 660), 0.02);
    // Dropping the first sample shifts the interleaving, so channel 0 of this copy is the original
    // right side.
    std::vector<float> right(sound.begin() + 1, sound.end());
    EXPECT_LT(toneLevel(right, 2, 44100, 440), 0.002);
    EXPECT_GT(toneLevel(right, 2, 44100, 660), 0.02);
}

TEST_F(OutputTest, UserStreamPlaysWhatItsProcedureMakes) {
    int made = 0;
    // The user stream is 22050 Hz mono. Returning -1 ends the stream once exactly 22050 frames
    // have been made, because n clips the last block.
    const audio::Handle h = audio::streamCreateUser(22050, 1, 0, [&made](float* buffer, int frames) {
        if (made >= 22050) return -1;
        const int n = std::min(frames, 22050 - made);
        for (int i = 0; i < n; ++i) buffer[i] = 0.25f * std::sin(2 * 3.14159265 * 300.0 * (made + i) / 22050.0);
        made += n;
        return n;
    });
    ASSERT_NE(h, 0u);
    playToEnd(h);
    // 22050 mono float frames are 88200 bytes. At the device rate they become one second, 44100
    // frames.
    EXPECT_EQ(audio::channelGetPosition(h), 22050 * 4);
    const std::vector<float> sound = heard();
    EXPECT_NEAR(sound.size() / 2.0, 44100.0, 100.0);
    EXPECT_NEAR(frequencyOf(sound, 2, 44100), 300.0, 1.0);
}

TEST_F(OutputTest, RecordsWhatPlaysInEachFormat) {
    const std::string wav = dir.file("src.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 1.0));
    const audio::Handle h = audio::streamCreateFile(wav, 0);
    ASSERT_NE(h, 0u);
    struct Case {
        const char* file;
        audio::EncoderKind kind;
        int bits;
    } cases[] = {{"rec.wav", audio::EncoderKind::kWav, 16}, {"rec24.wav", audio::EncoderKind::kWav, 24},
                 {"rec.mp3", audio::EncoderKind::kMp3, 16}, {"rec.ogg", audio::EncoderKind::kOgg, 16},
                 {"rec.flac", audio::EncoderKind::kFlac, 16}};
    std::vector<audio::Handle> encoders;
    for (const Case& c : cases) {
        audio::EncoderOptions options;
        options.kind = c.kind;
        options.bitsPerSample = c.bits;
        // All five encoders are attached to the same stream before it plays, so each records the
        // same output.
        const audio::Handle e = audio::encodeStart(h, dir.file(c.file), options);
        ASSERT_NE(e, 0u) << c.file << " " << audio::lastError();
        EXPECT_TRUE(audio::encodeIsActive(e));
        encoders.push_back(e);
    }
    playToEnd(h);
    for (audio::Handle e : encoders) EXPECT_TRUE(audio::encodeStop(e));
    EXPECT_FALSE(audio::encodeIsActive(encoders.front()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const audio::Handle r = audio::streamCreateFile(dir.file(c.file), audio::kDecode);
        ASSERT_NE(r, 0u) << audio::lastError();
        const std::vector<float> pcm = decodeAll(r, 2);
        // Within 3% of one second, ±1323 frames.
        EXPECT_NEAR(pcm.size() / 2.0, 44100.0, 44100 * 0.03);
        EXPECT_NEAR(frequencyOf(pcm, 2, 44100), 440.0, 1.0);
    }
}

// A tap at a priority of the DSP chain takes what the DSPs above it made and not what those
// below it or the volume attribute do; the file ends with its stream. MP3 above 48 kHz (LAME
// refuses such rates) is recorded at 48 kHz.
TEST_F(OutputTest, TappedRecordingLeavesOutWhatFollowsTheTap) {
    struct Case {
        const char* file;
        audio::EncoderKind kind;
        int rate;
        int expectedRate;
    };
    const Case cases[] = {{"tap.wav", audio::EncoderKind::kWav, 44100, 44100},
                          {"tap.mp3", audio::EncoderKind::kMp3, 96000, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The layer is restarted at each case's rate; the disk-driver environment from SetUp still
        // holds.
        audio::free();
        ASSERT_TRUE(audio::init(-1, c.rate));
        const std::string wav = dir.file("src.wav");
        // The same source name is rewritten at each case's rate.
        ASSERT_TRUE(testsupport::makeSine(wav, 440, 1.0, c.rate));
        const audio::Handle h = audio::streamCreateFile(wav, 0);
        ASSERT_NE(h, 0u);
        auto scale = [](float factor) {
            return [factor](float* buffer, int frames, int channels) {
                for (int i = 0; i < frames * channels; ++i) buffer[i] *= factor;
            };
        };
        // Priority 10 sits above the tap at 0 and −10 below it. The volume attribute also stays
        // out of the recording.
        ASSERT_NE(audio::channelSetDsp(h, scale(0.5f), 10), 0u);   // heard and recorded
        ASSERT_NE(audio::channelSetDsp(h, scale(0.1f), -10), 0u);  // heard only
        ASSERT_TRUE(audio::channelSetAttribute(h, audio::Attrib::kVol, 0.5f));
        audio::EncoderOptions options;
        options.kind = c.kind;
        options.tapPriority = 0;
        const audio::Handle e = audio::encodeStart(h, dir.file(c.file), options);
        ASSERT_NE(e, 0u) << audio::lastError();
        playToEnd(h);
        EXPECT_TRUE(audio::encodeStop(e));

        const audio::Handle r = audio::streamCreateFile(dir.file(c.file), audio::kDecode);
        ASSERT_NE(r, 0u) << audio::lastError();
        audio::ChannelInfo info;
        ASSERT_TRUE(audio::channelGetInfo(r, info));
        // 96000 Hz MP3 must come back at 48000 Hz, while the WAV keeps its rate.
        EXPECT_EQ(info.freq, c.expectedRate);
        const std::vector<float> pcm = decodeAll(r, 2);
        EXPECT_NEAR(pcm.size() / 2.0, c.expectedRate, c.expectedRate * 0.03);
        EXPECT_NEAR(frequencyOf(pcm, 2, c.expectedRate), 440.0, 1.0);
        auto peakOf = [](const std::vector<float>& v) {
            float peak = 0;
            for (float x : v) peak = std::max(peak, std::fabs(x));
            return peak;
        };
        // A fresh decode of the source gives the reference peak with no DSP or volume applied.
        const audio::Handle source = audio::streamCreateFile(wav, audio::kDecode);
        ASSERT_NE(source, 0u);
        // The DSP above the tap halves the tone; the one below it and the volume are not there.
        EXPECT_NEAR(peakOf(pcm), peakOf(decodeAll(source, 2)) * 0.5f, 0.004f);
    }
}

TEST_F(OutputTest, DeviceNumbersAndStates) {
    audio::DeviceInfo info;
    ASSERT_TRUE(audio::getDeviceInfo(0, info));
    EXPECT_EQ(info.name, "No sound");
    EXPECT_TRUE(info.flags & audio::kDeviceEnabled);
    // Device numbers that are not there are refused with a device error.
    EXPECT_FALSE(audio::getDeviceInfo(1000, info));
    EXPECT_EQ(audio::lastError(), audio::kErrDevice);

    // The no-sound device plays nothing but keeps time: pause holds the position.
    audio::free();
    // Device 0 is the no-sound device from the info above.
    ASSERT_TRUE(audio::init(0, 44100));
    EXPECT_EQ(audio::currentDevice(), 0);
    const std::string wav = dir.file("s.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 1.0));
    const audio::Handle h = audio::streamCreateFile(wav, 0);
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStopped);
    // A stopped stream cannot be paused.
    EXPECT_FALSE(audio::channelPause(h));
    ASSERT_TRUE(audio::channelPlay(h, false));
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kPlaying);
    // Pause well into the file, so a restart that runs on for a few scheduler ticks before the
    // check below is still plainly back near the start.
    const std::int64_t halfway = audio::channelSeconds2Bytes(h, 0.3);
    while (audio::channelGetPosition(h) < halfway) std::this_thread::yield();
    ASSERT_TRUE(audio::channelPause(h));
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kPaused);
    const std::int64_t paused = audio::channelGetPosition(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // 30 ms later the position has not moved while paused.
    EXPECT_EQ(audio::channelGetPosition(h), paused);
    ASSERT_TRUE(audio::channelStop(h));
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStopped);
    // Stopping keeps the position where the pause left it.
    EXPECT_EQ(audio::channelGetPosition(h), paused);
    // Playing with true restarts from the beginning, so the position falls back below the paused
    // one.
    ASSERT_TRUE(audio::channelPlay(h, true));
    EXPECT_LT(audio::channelGetPosition(h), paused);
    EXPECT_TRUE(audio::streamFree(h));
    // After the stream is freed, its handle reports stopped.
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStopped);
}

// With no sound card, SDL's ALSA driver cannot open a device: init() says so and nothing breaks.
TEST(OutputFailure, DeviceThatCannotOpenFailsInit) {
    // A plain test with no fixture, so any layer left running is freed before the failing init.
    audio::free();
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);  // no card, even on a desktop
    EXPECT_FALSE(audio::init(-1, 44100));
    // Either a start error or a driver error is accepted for the device that cannot open.
    EXPECT_TRUE(audio::lastError() == audio::kErrStart || audio::lastError() == audio::kErrDriver)
        << audio::lastError();
    // A failed init leaves no current device, reported as -1.
    EXPECT_EQ(audio::currentDevice(), -1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The layer can still start with SDL's dummy driver after the failed attempt.
    EXPECT_TRUE(audio::init(-1, 44100));
    EXPECT_TRUE(audio::free());
}

}  // namespace
