// What a freed stream may still do: nothing the caller can see. The layer's threads are held
// at a known point with latches, so the order of events is fixed without any timing.
#include "audio/audio.h"
#include "layer_fixture.h"
#include "support/media.h"
#include "sync_waiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace audiotest;

namespace {

// A one-shot gate: one thread waits until another opens it.
class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> g(lock_);
        open_ = true;
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock_);
        wake_.wait(g, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool open_ = false;
};

using LifetimeTest = SilentLayerTest;

TEST_F(LifetimeTest, UserProcedureIsNotCalledAgainOnceItsStreamIsFreed) {
    Latch entered, freed;
    std::atomic<int> calls{0}, callsAfterFree{0};
    std::atomic<bool> isFreed{false};
    const audio::Handle h = audio::streamCreateUser(44100, 2, 0, [&](float* buffer, int frames) {
        if (isFreed) ++callsAfterFree;
        if (++calls == 1) {
            entered.open();
            freed.wait();
        }
        std::fill(buffer, buffer + frames * 2, 0.1f);
        return frames;
    });
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::channelPlay(h, false));
    entered.wait();  // the update thread is inside a refill, with the buffer still to fill
    ASSERT_TRUE(audio::streamFree(h));
    isFreed = true;
    freed.open();
    // The update thread has finished that refill once a later stream's procedure runs.
    // (It keeps being called until the layer closes, so it owns what it uses.)
    auto later = std::make_shared<Latch>();
    const audio::Handle next = audio::streamCreateUser(44100, 2, 0, [later](float* buffer, int frames) {
        std::fill(buffer, buffer + frames * 2, 0.0f);
        later->open();
        return frames;
    });
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(audio::channelPlay(next, false));
    later->wait();
    EXPECT_EQ(callsAfterFree.load(), 0);
}

TEST_F(LifetimeTest, SyncQueuedBeforeItsStreamIsFreedIsNotCalled) {
    const std::string wav = dir.file("short.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 0.1, 44100, 2));
    // A first sync holds the sync thread while the second stream ends and is freed.
    Latch holding, release;
    const audio::Handle blocker = audio::streamCreateUser(44100, 2, audio::kDecode, [](float*, int) { return -1; });
    ASSERT_NE(audio::channelSetSync(blocker, audio::kSyncEnd, [&](audio::Handle, audio::Handle) {
                  holding.open();
                  release.wait();
              }),
              0u);
    float buffer[2048];
    ASSERT_EQ(audio::channelGetData(blocker, buffer, 1024), -1);
    holding.wait();

    // The source outlives its handle here: the tempo stream over it still reads it.
    const audio::Handle source = audio::streamCreateFile(wav, audio::kDecode);
    ASSERT_NE(source, 0u);
    const audio::Handle tempo = audio::tempoCreate(source, audio::kDecode);
    ASSERT_NE(tempo, 0u);
    SyncWaiter ended;
    ASSERT_NE(audio::channelSetSync(source, audio::kSyncEnd, ended.proc()), 0u);
    while (audio::channelGetData(source, buffer, 1024) >= 0) {
    }
    ASSERT_TRUE(audio::streamFree(source));
    release.open();

    // Syncs run in order: once this one has run, the one queued before it has had its turn.
    SyncWaiter last;
    const audio::Handle marker = audio::streamCreateUser(44100, 2, audio::kDecode, [](float*, int) { return -1; });
    ASSERT_NE(audio::channelSetSync(marker, audio::kSyncEnd, last.proc()), 0u);
    ASSERT_EQ(audio::channelGetData(marker, buffer, 1024), -1);
    ASSERT_TRUE(last.wait());
    EXPECT_EQ(ended.count(), 0);
}

// A process that ends without free() (a library calling exit(), a program that forgets) while
// the layer's threads run: a sync thread, an update thread refilling a playing stream, an
// encoder's writer. It must end normally, not abort on a thread still running in a static.
TEST(LayerExit, ExitWithoutFreeEndsTheProcessNormally) {
    testsupport::TempDir dir;
    const std::string recording = dir.file("rec.wav");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!audio::init(0, 44100)) _exit(10);
        const audio::Handle h = audio::streamCreateUser(44100, 2, 0, [](float* buffer, int frames) {
            std::fill(buffer, buffer + frames * 2, 0.1f);
            return frames;
        });
        if (h == 0 || !audio::channelPlay(h, false)) _exit(11);
        if (audio::channelSetSync(h, audio::kSyncEnd, [](audio::Handle, audio::Handle) {}) == 0) _exit(12);
        if (audio::encodeStart(h, recording, audio::EncoderOptions {}) == 0) _exit(13);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10+: the layer could not be set up";
    }
}

}  // namespace
