// What a freed stream may still do: nothing the caller can see. The layer's threads are held
// at a known point with latches, so the order of events is fixed without any timing.
#include "audio/audio.h"
#include "layer_fixture.h"
#include "support/media.h"
#include "sync_waiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

// The other ways a stream's procedure is called: giving fewer frames than asked (the puller
// asks again within one step of its own), nothing yet, or the end; pulled by a playing stream
// at the device's rate or resampled, by a tempo stream, or by channelGetData on another
// thread. The stream's DSP is counted too. Each case holds the first call until the stream
// has been freed.
TEST_F(LifetimeTest, NoProcedureOfAFreedStreamIsCalledWhateverItGivesAndWhoeverPullsIt) {
    constexpr int kNothingYet = 0, kEnd = -1;
    enum Puller { kPlaying, kTempo, kGetData };
    struct Case {
        const char* name;
        int rate;
        int perCall;  // frames given per call, or kNothingYet / kEnd
        Puller puller;
    };
    const Case cases[] = {
        {"100 frames a call, playing", 44100, 100, kPlaying},
        {"100 frames a call, resampled", 48000, 100, kPlaying},
        {"1 frame a call, resampled", 22050, 1, kPlaying},
        {"nothing yet, playing", 44100, kNothingYet, kPlaying},
        {"the end, playing", 44100, kEnd, kPlaying},
        {"100 frames a call, tempo stream", 44100, 100, kTempo},
        {"100 frames a call, channelGetData", 44100, 100, kGetData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared: a call already under way when the stream is freed may finish after the case.
        struct Counts {
            Latch entered, freed;
            std::atomic<int> calls{0}, callsAfterFree{0}, dspCallsAfterFree{0};
            std::atomic<bool> isFreed{false};
        };
        auto counts = std::make_shared<Counts>();
        const int perCall = c.perCall;
        const audio::StreamProc proc = [counts, perCall](float* buffer, int frames) {
            if (counts->isFreed) ++counts->callsAfterFree;
            if (++counts->calls == 1) {
                counts->entered.open();
                counts->freed.wait();
            }
            if (perCall <= 0) return perCall;
            const int n = std::min(frames, perCall);
            std::fill(buffer, buffer + n * 2, 0.1f);
            return n;
        };
        const bool decoding = c.puller != kPlaying;
        const audio::Handle user = audio::streamCreateUser(c.rate, 2, decoding ? std::uint32_t{audio::kDecode} : 0u, proc);
        ASSERT_NE(user, 0u);
        audio::Handle freed = user;
        if (c.puller == kTempo) {
            freed = audio::tempoCreate(user, audio::kFreeSource);
            ASSERT_NE(freed, 0u);
            ASSERT_TRUE(audio::channelSetAttribute(freed, audio::Attrib::kTempo, 50.0f));
        }
        ASSERT_NE(audio::channelSetDsp(freed, [counts](float*, int, int) {
                      if (counts->isFreed) ++counts->dspCallsAfterFree;
                  }, 0),
                  0u);
        std::thread puller;
        if (c.puller == kGetData) {
            puller = std::thread([freed] {
                float buffer[4096];
                while (audio::channelGetData(freed, buffer, 2048) >= 0) {
                }
            });
        } else {
            ASSERT_TRUE(audio::channelPlay(freed, false));
        }
        counts->entered.wait();  // the first call is under way
        ASSERT_TRUE(audio::streamFree(freed));
        counts->isFreed = true;
        counts->freed.open();
        if (puller.joinable()) {
            puller.join();
        } else {
            // The update thread has finished that refill once a later stream's procedure runs.
            auto later = std::make_shared<Latch>();
            const audio::Handle next = audio::streamCreateUser(44100, 2, 0, [later](float* buffer, int frames) {
                std::fill(buffer, buffer + frames * 2, 0.0f);
                later->open();
                return frames;
            });
            ASSERT_NE(next, 0u);
            ASSERT_TRUE(audio::channelPlay(next, false));
            later->wait();
            audio::streamFree(next);
        }
        EXPECT_EQ(counts->callsAfterFree.load(), 0);
        EXPECT_EQ(counts->dspCallsAfterFree.load(), 0);
    }
}

// A stream is destroyed (its procedure with it) on the layer's own disposal thread, whichever
// thread lets go of it last: the caller of streamFree, or the update thread that was inside a
// refill of it at that moment. Never on the caller's thread, never on the update thread, and
// always before free() returns.
TEST_F(LifetimeTest, StreamsAreDestroyedOnTheDisposalThreadWhoeverLetsGoLast) {
    struct Witness {
        Latch destroyed;
        std::thread::id destroyedOn, calledOn;
    };
    // Lives in the procedure: its destructor runs where the stream is destroyed.
    struct Token {
        explicit Token(std::shared_ptr<Witness> w) : witness(std::move(w)) {}
        Token(const Token&) = delete;
        std::shared_ptr<Witness> witness;
        ~Token() {
            witness->destroyedOn = std::this_thread::get_id();
            witness->destroyed.open();
        }
    };
    enum Way { kIdle, kInsideARefill, kSourceOfATempoStream };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"freed while idle", kIdle},
        {"freed while the update thread refills it", kInsideARefill},
        {"source freed with its tempo stream", kSourceOfATempoStream},
    };
    std::vector<std::shared_ptr<Witness>> witnesses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto witness = std::make_shared<Witness>();
        witnesses.push_back(witness);
        auto entered = std::make_shared<Latch>(), go = std::make_shared<Latch>();
        const bool hold = c.way == kInsideARefill;
        auto token = std::make_shared<Token>(witness);
        const std::uint32_t flags = c.way == kSourceOfATempoStream ? std::uint32_t{audio::kDecode} : 0u;
        audio::Handle h = audio::streamCreateUser(44100, 2, flags, [token, entered, go, hold](float* buffer, int frames) {
            token->witness->calledOn = std::this_thread::get_id();
            if (hold) {
                entered->open();
                go->wait();
            }
            std::fill(buffer, buffer + frames * 2, 0.0f);
            return frames;
        });
        token.reset();
        ASSERT_NE(h, 0u);
        if (c.way == kSourceOfATempoStream) {
            h = audio::tempoCreate(h, audio::kFreeSource);
            ASSERT_NE(h, 0u);
        }
        if (c.way != kIdle) {
            ASSERT_TRUE(audio::channelPlay(h, false));
        }
        if (hold) entered->wait();
        ASSERT_TRUE(audio::streamFree(h));
        go->open();
        witness->destroyed.wait();
        EXPECT_NE(witness->destroyedOn, std::this_thread::get_id());
        if (c.way != kIdle) {
            EXPECT_NE(witness->destroyedOn, witness->calledOn);
        }
    }
    for (const auto& w : witnesses) EXPECT_EQ(w->destroyedOn, witnesses.front()->destroyedOn);

    // What is let go of while the layer closes is destroyed before free() returns.
    auto witness = std::make_shared<Witness>();
    auto token = std::make_shared<Token>(witness);
    ASSERT_NE(audio::streamCreateUser(44100, 2, audio::kDecode, [token](float*, int) { return -1; }), 0u);
    token.reset();
    audio::free();
    EXPECT_NE(witness->destroyedOn, std::thread::id{});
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

// An end still queued when its stream is moved is not called: the stream is no longer at that
// end (a seek right after the refill reached the end must not end the item). The stream's next
// real end is. A first sync holds the sync thread, so the end waits in the queue while the
// stream moves; both ways a stream ends: read to its end, and heard to its end.
TEST_F(LifetimeTest, EndQueuedBeforeTheStreamMovesIsNotCalled) {
    const std::string wav = dir.file("short.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 0.1, 44100, 2));
    float buffer[2048];
    auto readToTheEnd = [&](audio::Handle h) {
        while (audio::channelGetData(h, buffer, 1024) >= 0) {
        }
    };
    auto heardToTheEnd = [](audio::Handle h) {
        for (int i = 0; i < 3000 && audio::channelIsActive(h) != audio::Active::kStopped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    const struct {
        const char* what;
        std::uint32_t flags;
        std::function<void(audio::Handle)> end;  // plays or reads the stream to its end
        std::function<void(audio::Handle)> move;
    } cases[] = {
        {"read, then moved", audio::kDecode, readToTheEnd, [](audio::Handle h) { audio::channelSetPosition(h, 0, 0); }},
        {"heard, then moved", 0,
         [&](audio::Handle h) {
             ASSERT_TRUE(audio::channelPlay(h, false));
             heardToTheEnd(h);
         },
         [](audio::Handle h) { audio::channelSetPosition(h, 0, 0); }},
        {"heard, then stopped", 0,
         [&](audio::Handle h) {
             ASSERT_TRUE(audio::channelPlay(h, false));
             heardToTheEnd(h);
         },
         [](audio::Handle h) { audio::channelStop(h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Latch holding, release;
        const audio::Handle blocker = audio::streamCreateUser(44100, 2, audio::kDecode, [](float*, int) { return -1; });
        ASSERT_NE(audio::channelSetSync(blocker, audio::kSyncEnd, [&](audio::Handle, audio::Handle) {
                      holding.open();
                      release.wait();
                  }),
                  0u);
        ASSERT_EQ(audio::channelGetData(blocker, buffer, 1024), -1);
        holding.wait();

        const audio::Handle h = audio::streamCreateFile(wav, c.flags);
        ASSERT_NE(h, 0u);
        SyncWaiter ended;
        ASSERT_NE(audio::channelSetSync(h, audio::kSyncEnd, ended.proc()), 0u);
        c.end(h);
        ASSERT_EQ(audio::channelIsActive(h), audio::Active::kStopped) << "the stream did not end";
        c.move(h);
        release.open();

        // Syncs run in order: once this one has run, the end queued before it has had its turn.
        SyncWaiter last;
        const audio::Handle marker = audio::streamCreateUser(44100, 2, audio::kDecode, [](float*, int) { return -1; });
        ASSERT_NE(audio::channelSetSync(marker, audio::kSyncEnd, last.proc()), 0u);
        ASSERT_EQ(audio::channelGetData(marker, buffer, 1024), -1);
        ASSERT_TRUE(last.wait());
        EXPECT_EQ(ended.count(), 0) << "an end the stream moved away from was reported";

        // Ending again from where it was moved to is reported, once.
        c.end(h);
        EXPECT_TRUE(ended.wait());
        EXPECT_EQ(ended.count(), 1);
        for (const audio::Handle done : {h, blocker, marker}) audio::streamFree(done);
    }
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
