// The interrupt callback FFmpeg polls during network I/O: it stops a blocked open or read when
// its deadline passes or when the stream is being freed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace audio::detail {

class NetDeadline {
public:
    void armFor(int milliseconds) {
        expired_ = false;
        deadline_ = nowMs() + milliseconds;
    }
    void abort() { aborted_ = true; }
    bool expired() const { return expired_; }
    // While `cancel` (when not null) is set, every blocked call stops.
    void watch(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // For AVIOInterruptCB: non-zero stops the blocked call.
    static int interrupt(void* self) {
        auto* d = static_cast<NetDeadline*>(self);
        if (d->aborted_) return 1;
        if (const std::atomic<bool>* cancel = d->cancel_.load(); cancel && cancel->load()) return 1;
        if (nowMs() > d->deadline_) {
            d->expired_ = true;
            return 1;
        }
        return 0;
    }

private:
    static std::int64_t nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<const std::atomic<bool>*> cancel_{nullptr};
    std::atomic<bool> aborted_{false};
    std::atomic<bool> expired_{false};
    std::atomic<std::int64_t> deadline_{INT64_MAX};
};

// An interrupt callback for a context that outlives the deadline it was opened with: the
// deadline it follows can be changed afterwards.
class DeadlineRoute {
public:
    explicit DeadlineRoute(NetDeadline* to) : to_(to) {}
    void follow(NetDeadline* to) { to_ = to; }
    static int interrupt(void* self) { return NetDeadline::interrupt(static_cast<DeadlineRoute*>(self)->to_.load()); }

private:
    std::atomic<NetDeadline*> to_;
};

}  // namespace audio::detail
