// Syncs: each channel keeps its list; firing one queues the call, and one thread of the layer
// makes the calls, holding no lock of the layer while a procedure runs.
#pragma once

#include "audio/audio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audio::detail {

class SyncList : public std::enable_shared_from_this<SyncList> {
public:
    void add(Handle sync, std::uint32_t type, SyncProc proc);
    bool remove(Handle sync);
    bool contains(Handle sync);
    // The channel has been freed: nothing more is queued, and calls already queued are dropped.
    void close();
    bool closed();
    // Queues every sync of `type` (kSyncOnce ones are removed now).
    void fire(std::uint32_t type, Handle channel);
    // Queues the one sync `sync`, whatever its type (removed now when it is a kSyncOnce one).
    void fireOne(Handle sync, Handle channel);
    // The channel was moved (a seek, a stop, a restart). An end queued before and not called yet
    // belongs to a position the channel no longer has: it is dropped.
    void moved();
    std::uint64_t moves() const { return moves_.load(); }

private:
    struct Entry {
        Handle handle;
        std::uint32_t type;  // without kSyncOnce
        bool once;
        std::shared_ptr<SyncProc> proc;
    };
    void queueWhere(Handle channel, const std::function<bool(const Entry&)>& match);
    std::mutex lock_;
    std::vector<Entry> entries_;
    bool closed_ = false;
    std::atomic<std::uint64_t> moves_{0};
    friend class SyncDispatcher;
};

// The thread that makes the sync calls: one per layer, started by init() and stopped by free()
// (see Layer). The destructor stops it too, so no path can leave a joinable thread behind.
class SyncDispatcher {
public:
    SyncDispatcher() = default;
    SyncDispatcher(const SyncDispatcher&) = delete;
    SyncDispatcher& operator=(const SyncDispatcher&) = delete;
    ~SyncDispatcher();

    void start();
    void stop();  // drops what is still queued
    // `movesAtEnd`: for an end, the owner's move count when it happened; else kAnyPosition.
    static constexpr std::uint64_t kAnyPosition = UINT64_MAX;
    void post(Handle sync, Handle channel, std::shared_ptr<SyncProc> proc, std::weak_ptr<SyncList> owner,
              bool once, std::uint64_t movesAtEnd);

private:
    struct Call {
        Handle sync, channel;
        std::shared_ptr<SyncProc> proc;
        std::weak_ptr<SyncList> owner;
        bool once;
        std::uint64_t movesAtEnd;
    };
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Call> queue_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace audio::detail
