// Underruns of the output: counted by the device callback, logged by the update thread. Played
// on the no-sound device, which consumes in real time.
#include "audio/audio.h"
#include "layer_fixture.h"
#include "platform/logger.h"
#include "support/media.h"
#include "sync_waiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

using namespace audiotest;

namespace {

class UnderrunTest : public SilentLayerTest {
protected:
    void SetUp() override {
        SilentLayerTest::SetUp();
        logger::startAt(log);
    }
    void TearDown() override {
        SilentLayerTest::TearDown();
        logger::stop();
    }

    // The underruns the log reports so far.
    long long logged() {
        const std::string prefix = "Output underrun: a playing buffer ran dry ";
        const std::string text = testsupport::readFile(log);
        long long total = 0;
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
            total += std::stoll(text.substr(at + prefix.size()));
        return total;
    }
    // Some update periods, in which a wrongly counted underrun would have been logged.
    static void letTheUpdateThreadReport() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    std::string log = dir.file("vireon.log");
};

// Starting, being moved (the buffer emptied and filled again) and playing to the end leave the
// buffer short without any underrun.
TEST_F(UnderrunTest, StartSeekAndEndAreNoUnderruns) {
    const std::string wav = dir.file("tone.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 0.6, 44100, 2));
    const audio::Handle h = audio::streamCreateFile(wav, 0);
    ASSERT_NE(h, 0u);
    SyncWaiter end;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncEnd, end.proc()), 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 0.2), audio::kPosFlush));
    ASSERT_TRUE(end.wait());
    letTheUpdateThreadReport();
    EXPECT_EQ(logged(), 0);
}

// A stream whose data stops coming runs dry once: one underrun, however long the stall lasts.
TEST_F(UnderrunTest, AStallIsOneUnderrun) {
    auto produced = std::make_shared<std::atomic<long long>>(0);
    const audio::Handle h = audio::streamCreateUser(44100, 2, 0, [produced](float* buffer, int frames) {
        if (*produced >= 44100 / 2) return 0;  // half a second, then nothing more yet
        std::fill(buffer, buffer + frames * 2, 0.1f);
        *produced += frames;
        return frames;
    });
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (logged() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    letTheUpdateThreadReport();
    EXPECT_EQ(logged(), 1);
    EXPECT_EQ(audio::channelIsActive(h), audio::Active::kStalled);
}

}  // namespace
