// Waits, for a bounded time, until a sync procedure has run.
#pragma once

#include "audio/audio.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace audiotest {

class SyncWaiter {
public:
    audio::SyncProc proc() {
        return [this](audio::Handle sync, audio::Handle channel) {
            std::lock_guard<std::mutex> g(lock_);
            ++count_;
            lastSync_ = sync;
            lastChannel_ = channel;
            wake_.notify_all();
        };
    }
    // True once the sync has run `times` times; false after `limit` without it.
    bool wait(int times = 1, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> g(lock_);
        return wake_.wait_for(g, limit, [&] { return count_ >= times; });
    }
    int count() {
        std::lock_guard<std::mutex> g(lock_);
        return count_;
    }
    audio::Handle lastChannel() {
        std::lock_guard<std::mutex> g(lock_);
        return lastChannel_;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    int count_ = 0;
    audio::Handle lastSync_ = 0, lastChannel_ = 0;
};

}  // namespace audiotest
