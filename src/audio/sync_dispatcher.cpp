#include "audio/sync_dispatcher.h"

#include "audio/layer.h"
#include "audio/thread_end.h"

#include <algorithm>

namespace audio::detail {

void SyncList::add(Handle sync, std::uint32_t type, SyncProc proc) {
    std::lock_guard<std::mutex> g(lock_);
    entries_.push_back({sync, type & ~static_cast<std::uint32_t>(kSyncOnce), (type & kSyncOnce) != 0,
                        std::make_shared<SyncProc>(std::move(proc))});
}

bool SyncList::remove(Handle sync) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.handle == sync; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool SyncList::contains(Handle sync) {
    std::lock_guard<std::mutex> g(lock_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.handle == sync; });
}

void SyncList::close() {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
    entries_.clear();
}

bool SyncList::closed() {
    std::lock_guard<std::mutex> g(lock_);
    return closed_;
}

void SyncList::fire(std::uint32_t type, Handle channel) {
    queueWhere(channel, [type](const Entry& e) { return e.type == type; });
}

void SyncList::fireOne(Handle sync, Handle channel) {
    queueWhere(channel, [sync](const Entry& e) { return e.handle == sync; });
}

void SyncList::moved() { moves_.fetch_add(1); }

void SyncList::queueWhere(Handle channel, const std::function<bool(const Entry&)>& match) {
    const std::uint64_t moves = moves_.load();
    std::vector<Entry> due;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!match(*it)) {
                ++it;
                continue;
            }
            due.push_back(*it);
            it = it->once ? entries_.erase(it) : it + 1;
        }
    }
    // The list lives as long as its channel; the dispatcher checks it still holds the sync.
    for (const Entry& e : due)
        layer().sync.post(e.handle, channel, e.proc, weak_from_this(), e.once,
                          e.type == kSyncEnd ? moves : SyncDispatcher::kAnyPosition);
}

SyncDispatcher::~SyncDispatcher() { stop(); }

void SyncDispatcher::start() {
    std::lock_guard<std::mutex> g(lock_);
    if (running_) return;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void SyncDispatcher::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_) return;
        running_ = false;
        queue_.clear();
    }
    wake_.notify_all();
    endThread(thread_);
}

void SyncDispatcher::post(Handle sync, Handle channel, std::shared_ptr<SyncProc> proc,
                          std::weak_ptr<SyncList> owner, bool once, std::uint64_t movesAtEnd) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_) return;
        queue_.push_back({sync, channel, std::move(proc), std::move(owner), once, movesAtEnd});
    }
    wake_.notify_one();
}

void SyncDispatcher::run() {
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
        wake_.wait(g, [this] { return !running_ || !queue_.empty(); });
        if (!running_) return;
        Call call = std::move(queue_.front());
        queue_.pop_front();
        g.unlock();
        // A sync removed (or a channel freed) after the event was queued is not called. The
        // list may outlive the handle (a tempo stream still reads its freed source), so a
        // freed channel's list is closed rather than only let go. An end is not called either
        // when the channel was moved since it ended: the refill that reached the end and the
        // seek that took the channel elsewhere both happened before this call, and the channel
        // is no longer at that end.
        auto owner = call.owner.lock();
        const bool stale = call.movesAtEnd != kAnyPosition && owner && owner->moves() != call.movesAtEnd;
        if (owner && !owner->closed() && !stale && (call.once || owner->contains(call.sync)))
            (*call.proc)(call.sync, call.channel);
        g.lock();
    }
}

}  // namespace audio::detail
