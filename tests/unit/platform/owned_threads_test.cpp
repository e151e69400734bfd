// The owner of the helper threads: at exit every thread is asked to stop, those that end are
// joined, and one held by a peer that never answers is left after its bound instead of
// holding up the exit.
#include "platform/owned_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A gate a thread waits at until it is opened (by its stop function or by the test).
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void release() {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        opened.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock);
        opened.wait(g, [&] { return open; });
    }
};

class OwnedThreads : public testing::Test {
protected:
    void TearDown() override {
        for (auto& g : stuck) g->release();
        threads::reopen();
    }
    // A thread that ignores its stop, as one blocked in a server that never answers.
    void startStuck(threads::Kind kind) {
        auto gate = std::make_shared<Gate>();
        stuck.push_back(gate);
        ASSERT_TRUE(threads::start(kind, [gate] { gate->wait(); }, [] {}));
    }
    std::vector<std::shared_ptr<Gate>> stuck;
};

TEST_F(OwnedThreads, ExitJoinsThreadsThatEndOrThatStopEndsAndLeavesOnlyStuckOnes) {
    struct Case {
        const char* name;
        int finished, stoppable, stuckCount;
    };
    const Case cases[] = {
        {"nothing running", 0, 0, 0},
        {"threads already done", 3, 0, 0},
        {"busy threads that stop when asked", 0, 3, 0},
        {"one stuck among others", 1, 2, 1},
    };
    const int leftBefore = threads::leftBehind();
    int leftExpected = leftBefore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> ran{0};
        for (int i = 0; i < c.finished; ++i) ASSERT_TRUE(threads::start(threads::Kind::kWorker, [&ran] { ++ran; }));
        for (int i = 0; i < c.stoppable; ++i) {
            auto gate = std::make_shared<Gate>();
            ASSERT_TRUE(threads::start(
                i % 2 ? threads::Kind::kKeyring : threads::Kind::kSpeech,
                [gate, &ran] {
                    gate->wait();
                    ++ran;
                },
                [gate] { gate->release(); }));
        }
        for (int i = 0; i < c.stuckCount; ++i) startStuck(threads::Kind::kSpeech);

        leftExpected += c.stuckCount;
        EXPECT_EQ(threads::stopAll(), leftExpected);
        EXPECT_EQ(ran, c.finished + c.stoppable) << "every thread that could end was waited for";
        EXPECT_EQ(threads::running(), 0);
        threads::reopen();
    }
}

TEST_F(OwnedThreads, NothingStartsOnceExitHasStopped) {
    threads::stopAll();
    bool ran = false;
    EXPECT_FALSE(threads::start(threads::Kind::kWorker, [&ran] { ran = true; }));
    threads::reopen();
    ASSERT_TRUE(threads::start(threads::Kind::kWorker, [&ran] { ran = true; }));
    threads::stopAll();
    EXPECT_TRUE(ran);
}

TEST_F(OwnedThreads, AThrowingBodyEndsOnlyItsThread) {
    ASSERT_TRUE(threads::start(threads::Kind::kWorker, [] { throw std::runtime_error("Excessive samplerate"); }));
    EXPECT_EQ(threads::stopAll(), threads::leftBehind());
    EXPECT_EQ(threads::running(), 0);
}

}  // namespace
