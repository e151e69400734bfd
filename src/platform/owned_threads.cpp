#include "platform/owned_threads.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace threads {
namespace {

constexpr Kind kExitOrder[] = {Kind::kWorker, Kind::kDownload, Kind::kKeyring, Kind::kSpeech};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::kWorker: return "worker";
    case Kind::kDownload: return "download";
    case Kind::kKeyring: return "keyring call";
    case Kind::kSpeech: return "speech connection";
    }
    return "thread";
}

// What a thread shares with its owner: only this, so a thread left at exit touches nothing
// the process frees.
struct Ending {
    mutable std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

struct Owned {
    Kind kind;
    std::thread thread;
    std::function<void()> stop;
    std::shared_ptr<Ending> ending;
};

struct Owner {
    std::mutex lock;
    std::list<Owned> threads;
    bool stopped = false;
    int left = 0;
};

// Never destroyed: a thread left at exit may outlive every static.
Owner& owner() {
    static Owner* o = new Owner;
    return *o;
}

bool isDone(const Ending& e) {
    std::lock_guard<std::mutex> g(e.lock);
    return e.done;
}

// Joins the threads that have ended (called with the owner's lock held).
void reapEnded(Owner& o) {
    for (auto it = o.threads.begin(); it != o.threads.end();) {
        if (isDone(*it->ending)) {
            it->thread.join();
            it = o.threads.erase(it);
        } else {
            ++it;
        }
    }
}

void run(const std::function<void()>& body, Kind kind, const std::shared_ptr<Ending>& ending) {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireon: a %s thread ended on an error: %s\n", kindName(kind), e.what());
    } catch (...) {
        std::fprintf(stderr, "vireon: a %s thread ended on an error\n", kindName(kind));
    }
    std::lock_guard<std::mutex> g(ending->lock);
    ending->done = true;
    ending->ended.notify_all();
}

}  // namespace

std::chrono::milliseconds exitWait(Kind kind) {
    switch (kind) {
    case Kind::kWorker: return std::chrono::milliseconds(1000);
    // A cancelled transfer notices within a second (curl's progress callback), then removes
    // its partial file.
    case Kind::kDownload: return std::chrono::milliseconds(3000);
    case Kind::kKeyring: return std::chrono::milliseconds(500);
    // The speech backend has already waited for its connection when it was destroyed.
    case Kind::kSpeech: return std::chrono::milliseconds(200);
    }
    return std::chrono::milliseconds(0);
}

bool start(Kind kind, std::function<void()> body, std::function<void()> stop) {
    Owner& o = owner();
    std::lock_guard<std::mutex> g(o.lock);
    if (o.stopped) return false;
    reapEnded(o);
    auto ending = std::make_shared<Ending>();
    try {
        std::thread t(run, std::move(body), kind, ending);
        o.threads.push_back(Owned{kind, std::move(t), std::move(stop), std::move(ending)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int stopAll() {
    Owner& o = owner();
    std::list<Owned> threads;
    {
        std::lock_guard<std::mutex> g(o.lock);
        o.stopped = true;
        threads.swap(o.threads);
    }
    // Every thread is asked first, each kind in turn; the waits then overlap.
    for (const Kind kind : kExitOrder)
        for (Owned& t : threads)
            if (t.kind == kind && t.stop) t.stop();
    const auto begun = std::chrono::steady_clock::now();
    for (const Kind kind : kExitOrder) {
        const auto deadline = begun + exitWait(kind);
        for (Owned& t : threads) {
            if (t.kind != kind) continue;
            std::unique_lock<std::mutex> g(t.ending->lock);
            const bool ended = t.ending->ended.wait_until(g, deadline, [&] { return t.ending->done; });
            g.unlock();
            if (ended) {
                t.thread.join();
            } else {
                std::fprintf(stderr, "vireon: a %s thread did not end in time; it is left to end with the process\n",
                             kindName(kind));
                t.thread.detach();
                std::lock_guard<std::mutex> lg(o.lock);
                ++o.left;
            }
        }
    }
    std::lock_guard<std::mutex> g(o.lock);
    return o.left;
}

int running() {
    Owner& o = owner();
    std::lock_guard<std::mutex> g(o.lock);
    int n = 0;
    for (const Owned& t : o.threads)
        if (!isDone(*t.ending)) ++n;
    return n;
}

int leftBehind() {
    Owner& o = owner();
    std::lock_guard<std::mutex> g(o.lock);
    return o.left;
}

void endProcessIfThreadsLeft(int code) {
    if (leftBehind() == 0) return;
    // Only our own streams: a stream of a library whose thread is stuck stays locked.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void reopen() {
    Owner& o = owner();
    std::lock_guard<std::mutex> g(o.lock);
    o.stopped = false;
}

}  // namespace threads
