// The lock of one channel's pipeline: its source chain, DSPs and playback work state.
//
// The update thread refills a playback buffer one chunk at a time, taking the lock for each
// chunk with lockBehindWaiters(): a call that is waiting for the lock (a seek, a stop, a DSP
// removal on the control thread) goes first, so it waits for one chunk at most, never for a
// whole refill (up to 5 s of audio after a seek). Everything else takes it with lock(), as a
// std::mutex; the lock is never taken by the device callback.
#pragma once

#include <atomic>
#include <mutex>

namespace audio::detail {

class PipelineLock {
public:
    void lock() {
        waiting_.fetch_add(1);
        mutex_.lock();
        waiting_.fetch_sub(1);
        waiting_.notify_all();
    }
    void unlock() { mutex_.unlock(); }

    // Takes the lock once no lock() call is waiting for it. A std::mutex hands itself back to
    // the thread that just released it as readily as to a waiter; this does not.
    void lockBehindWaiters() {
        for (int waiting = waiting_.load(); waiting != 0; waiting = waiting_.load()) waiting_.wait(waiting);
        mutex_.lock();
    }

private:
    std::mutex mutex_;
    std::atomic<int> waiting_{0};
};

}  // namespace audio::detail
