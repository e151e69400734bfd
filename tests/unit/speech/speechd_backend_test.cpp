/*
 * Runs the speech-dispatcher backend and the speech queue against a private server that
 * SPEECHD_ADDRESS points to. The tests check that texts arrive and that texts queued before one
 * drain arrive as a single utterance. They also check that a missing or killed server only loses
 * texts and is reconnected to later, and that a server which never answers blocks neither speaking
 * nor shutdown. Each test is skipped when the server program is absent, and TearDown clears the
 * address so no test inherits another's server.
 */
#include "platform/speechd_backend.h"

#include "platform/speech_queue.h"
#include "private_speech_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using speech::SpeechDispatcherBackend;
using speechtest::PrivateSpeechServer;
using speechtest::SilentServer;

// Runs `work` on a thread of its own and reports whether it returned within a generous bound.
// A call that never returns ends the test program: it still uses this test's objects.
void expectReturns(const char* what, std::function<void()> work) {
    // The detached thread holds its own reference to the promise, so the promise outlives this
    // function even when the thread finishes after the wait returns.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Detached because a stuck call could never be joined; only the wait below bounds it.
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "%s never returned\n", what);
        // Flushed by hand because std::_Exit is not required to flush open streams.
        std::fflush(stderr);
        // std::_Exit skips destructors and exit handlers, so nothing is torn down under the thread
        // that is still running.
        std::_Exit(1);
    }
}

class SpeechDispatcher : public testing::Test {
protected:
    void SetUp() override {
        if (!PrivateSpeechServer::available()) GTEST_SKIP() << "speech-dispatcher is not installed";
    }
    void TearDown() override { ::unsetenv("SPEECHD_ADDRESS"); }
    testsupport::TempDir dir;
};

TEST_F(SpeechDispatcher, PrivateServerSpeaksPlainAndInterruptingTexts) {
    PrivateSpeechServer server(dir.path());
    ASSERT_TRUE(server.start());
    ::setenv("SPEECHD_ADDRESS", server.address().c_str(), 1);

    SpeechDispatcherBackend backend(false);
    // The second text is sent with the flag set after stop, the interrupting case this test is
    // named for.
    backend.speak("Playing", false);
    ASSERT_TRUE(server.waitForSpoken("Playing")) << server.spoken();

    backend.stop();
    backend.speak("Volume 98%", true);
    ASSERT_TRUE(server.waitForSpoken("Volume 98%")) << server.spoken();
}

TEST_F(SpeechDispatcher, QueueDrainReachesTheServerAsOneUtterance) {
    PrivateSpeechServer server(dir.path());
    ASSERT_TRUE(server.start());
    ::setenv("SPEECHD_ADDRESS", server.address().c_str(), 1);

    speech::SpeechQueue queue;
    queue.start(std::make_unique<SpeechDispatcherBackend>(false));
    queue.speak("Repeat track", false);
    queue.speak("Shuffle on", true);
    queue.drain();
    // Both texts are spoken before one drain, so the server gets them joined by ", " even though
    // the second carries the flag.
    EXPECT_TRUE(server.waitForSpoken("Repeat track, Shuffle on")) << server.spoken();
    queue.shutdown();
}

TEST_F(SpeechDispatcher, MissingOrDeadServerLosesTextsAndReconnectsLater) {
    PrivateSpeechServer server(dir.path());
    ::setenv("SPEECHD_ADDRESS", server.address().c_str(), 1);
    // The backend is built while nothing listens at the address yet.
    SpeechDispatcherBackend backend(false);

    // No server yet: the text is lost, quietly.
    backend.speak("nobody is listening", false);

    ASSERT_TRUE(server.start());
    backend.speak("now someone is", false);
    ASSERT_TRUE(server.waitForSpoken("now someone is")) << server.spoken();

    // The server dies under an open connection; writing to it must not end the program.
    server.kill();
    backend.speak("into the void", false);
    backend.stop();
    backend.speak("still into the void", true);

    // The server restarts at the same address, so the next speak must reconnect; the texts spoken
    // while it was down are not checked.
    ASSERT_TRUE(server.start());
    backend.speak("heard again", true);
    ASSERT_TRUE(server.waitForSpoken("heard again")) << server.spoken();
}

TEST_F(SpeechDispatcher, ServerThatNeverAnswersBlocksNeitherSpeakingNorShutdown) {
    // SilentServer accepts a client but never replies.
    SilentServer silent(dir.file("silent.sock"));
    ::setenv("SPEECHD_ADDRESS", silent.address().c_str(), 1);

    speech::SpeechQueue queue;
    expectReturns("start and speak", [&] {
        queue.start(std::make_unique<SpeechDispatcherBackend>(false));
        // Three times kMaxPending texts, every fourth with the flag, each drained at once, so more
        // texts are handed over than the backend keeps pending while its connection waits.
        for (int i = 0; i < 3 * static_cast<int>(SpeechDispatcherBackend::kMaxPending); ++i) {
            queue.speak("announcement " + std::to_string(i), i % 4 == 0);
            queue.drain();
        }
    });
    // The connection thread is now stuck waiting for the server's first answer.
    ASSERT_TRUE(silent.waitForClient());
    expectReturns("more speaking", [&] {
        queue.speak("one more", true);
        queue.drain();
    });
    expectReturns("shutdown", [&] { queue.shutdown(); });
    // After shutdown the queue no longer takes texts.
    EXPECT_FALSE(queue.accepting());
}

}  // namespace
