#include "platform/speechd_backend.h"

#include "platform/logger.h"
#include "platform/owned_threads.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace speech {

namespace {

struct Command {
    bool cancel = false;   // spd_cancel; otherwise spd_say of `text`
    bool interrupt = false;
    std::string text;
};

// One connection to the server, used only on the connection thread.
class Connection {
public:
    explicit Connection(bool autospawn) : autospawn_(autospawn) {}
    ~Connection() { close(); }

    void say(const Command& c) {
        const SPDPriority priority = c.interrupt ? SPD_IMPORTANT : SPD_MESSAGE;
        bool freshlyOpened = false;  // opening was this utterance's one try
        if (!conn_) {
            if (!open()) return;
            freshlyOpened = true;
        }
        if (spd_say(conn_, priority, c.text.c_str()) >= 0) return;
        close();
        if (freshlyOpened || !open()) return;
        if (spd_say(conn_, priority, c.text.c_str()) < 0) close();
    }

    void cancel() {
        if (conn_ && spd_cancel(conn_) != 0) close();
    }

    void close() {
        if (!conn_) return;
        // After a broken read libspeechd has already closed the socket through its stream;
        // forget the descriptor so spd_close cannot close one the process has reused since.
        if (!conn_->stream) conn_->socket = -1;
        spd_close(conn_);
        conn_ = nullptr;
    }

private:
    bool open() {
        char* error = nullptr;
        conn_ = spd_open2("vireon", "main", nullptr, SPD_MODE_SINGLE, nullptr, autospawn_, &error);
        // spd_open2 hands back a connection even when the server did not accept our name; a
        // stream it has already closed means the server is gone.
        if (conn_ && !conn_->stream) close();
        if (!conn_ && !failureLogged_) {
            logger::log("SPEECH", std::string("speech-dispatcher is not available: ") +
                                      (error ? error : "no connection"));
            failureLogged_ = true;
        }
        if (conn_) failureLogged_ = false;
        std::free(error);
        return conn_ != nullptr;
    }

    bool autospawn_;
    bool failureLogged_ = false;
    SPDConnection* conn_ = nullptr;
};

}  // namespace

struct SpeechDispatcherBackend::Channel {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Command> pending;
    bool closing = false;
    bool finished = false;
};

namespace {

void runConnection(std::shared_ptr<SpeechDispatcherBackend::Channel> ch, bool autospawn) {
    // A server that went away turns our next write into SIGPIPE, which would end the program;
    // blocked here, the write fails with EPIPE and the utterance is lost quietly.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    {
        Connection conn(autospawn);
        std::unique_lock<std::mutex> g(ch->lock);
        for (;;) {
            ch->wake.wait(g, [&] { return !ch->pending.empty() || ch->closing; });
            if (ch->pending.empty()) break;
            const Command c = std::move(ch->pending.front());
            ch->pending.pop_front();
            g.unlock();
            if (c.cancel) conn.cancel();
            else conn.say(c);
            g.lock();
        }
    }
    std::lock_guard<std::mutex> g(ch->lock);
    ch->finished = true;
    ch->wake.notify_all();
}

}  // namespace

SpeechDispatcherBackend::SpeechDispatcherBackend(bool autospawn)
    : channel_(std::make_shared<Channel>()) {
    // The thread owns a share of the channel, so one stuck in libspeechd never touches freed
    // memory; at exit its owner waits for it within a bound and then leaves it.
    std::shared_ptr<Channel> ch = channel_;
    const bool started = threads::start(
        threads::Kind::kSpeech, [ch, autospawn] { runConnection(ch, autospawn); },
        [ch] {
            std::lock_guard<std::mutex> g(ch->lock);
            ch->closing = true;
            ch->wake.notify_all();
        });
    if (!started) channel_->finished = true;
}

SpeechDispatcherBackend::~SpeechDispatcherBackend() {
    std::unique_lock<std::mutex> g(channel_->lock);
    channel_->closing = true;
    channel_->wake.notify_all();
    channel_->wake.wait_for(g, kCloseWait, [&] { return channel_->finished; });
}

void SpeechDispatcherBackend::speak(const std::string& text, bool interrupt) {
    std::lock_guard<std::mutex> g(channel_->lock);
    auto& pending = channel_->pending;
    if (pending.size() >= kMaxPending) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (!it->cancel) {
                pending.erase(it);
                break;
            }
        }
    }
    pending.push_back(Command{false, interrupt, text});
    channel_->wake.notify_all();
}

void SpeechDispatcherBackend::stop() {
    std::lock_guard<std::mutex> g(channel_->lock);
    // Whatever still waits would be cancelled by the server anyway.
    channel_->pending.clear();
    channel_->pending.push_back(Command{true, false, {}});
    channel_->wake.notify_all();
}

}  // namespace speech
