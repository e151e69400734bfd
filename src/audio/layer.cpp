/*
 * Implements the process-wide Layer: its never-destroyed instance, handle allocation and the
 * channel table guarded by `lock`. adopt and release hold the lock only around table reads and
 * changes, and call the mixer and Channel::release outside it. channelOrFail checks the init state
 * before the lookup and sets an error code when either step fails.
 */
#include "audio/layer.h"

#include "audio/error_state.h"
#include "audio/mixer.h"

#include <atomic>

namespace audio::detail {

Layer& layer() {
    // Deliberately never destroyed (see layer.h).
    static Layer* const instance = new Layer;
    return *instance;
}

Handle Layer::newHandle() {
    // Shared by every thread; 0 is what adopt returns on failure, so it is never handed out.
    static std::atomic<Handle> next{1};
    Handle h = next++;
    if (h == 0) h = next++;  // after wrapping around
    return h;
}

std::shared_ptr<Channel> Layer::find(Handle handle) {
    std::lock_guard<std::mutex> g(lock);
    auto it = channels.find(handle);
    return it == channels.end() ? nullptr : it->second;
}

Handle Layer::adopt(std::shared_ptr<Channel> channel) {
    {
        // A stream finished after free() (a URL that a worker was still opening) is refused:
        // its reader thread ends with it here instead of outliving the layer.
        std::lock_guard<std::mutex> g(lock);
        if (!initialised) return fail(kErrInit, Handle{0});
    }
    // The mixer is attached without holding the lock.
    if (channel->hasPlayback() && !mixer::attach(channel->playback())) return fail(kErrMem, Handle{0});
    std::lock_guard<std::mutex> g(lock);
    // The init state is checked again because free() may have run while the lock was not held; the
    // channel is then released here instead of being entered.
    if (!initialised) {
        channel->release();
        return fail(kErrInit, Handle{0});
    }
    channels[channel->handle()] = channel;
    return channel->handle();
}

bool Layer::release(Handle handle) {
    std::vector<std::shared_ptr<Channel>> gone;
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = channels.find(handle);
        if (it == channels.end()) return false;
        gone.push_back(it->second);
        channels.erase(it);
        const auto& up = gone.front()->upstream();
        // The upstream source is removed too, but only when it is still in the table, so it is
        // never released twice.
        if (up && (gone.front()->flags() & kFreeSource) && channels.erase(up->handle())) gone.push_back(up);
    }
    // Releasing happens outside the lock.
    for (const auto& c : gone) c->release();
    return true;
}

std::vector<std::shared_ptr<Channel>> Layer::playingChannels() {
    std::vector<std::shared_ptr<Channel>> out;
    std::lock_guard<std::mutex> g(lock);
    for (const auto& [handle, channel] : channels)
        if (channel->hasPlayback() && channel->playback()->playing.load()) out.push_back(channel);
    return out;
}

std::shared_ptr<Channel> channelOrFail(Handle handle) {
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> g(l.lock);
        if (!l.initialised) return fail(kErrInit, std::shared_ptr<Channel>{});
    }
    auto c = l.find(handle);
    if (!c) return fail(kErrHandle, std::shared_ptr<Channel>{});
    return c;
}

}  // namespace audio::detail
