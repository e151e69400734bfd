/*
 * Runs one background thread that, every update period or at once after kick(), refills each
 * playing channel's playback buffer and asks how far each channel is from its end. start() spawns
 * the thread and stop() clears running_, wakes the thread and ends it. running_ and kicked_ are
 * the state shared with the thread, and both are guarded by lock_. The wait shortens so that the
 * loop wakes just after the nearest reported end.
 */
#include "audio/update_thread.h"

#include "audio/config.h"
#include "audio/layer.h"
#include "audio/mixer.h"
#include "audio/thread_end.h"
#include "platform/logger.h"

#include <algorithm>
#include <chrono>

namespace audio::detail {
namespace {

// Frames a stream's playback buffer is kept filled to.
std::size_t targetFrames(const Channel& channel, int rate) {
    const int period = configValue(Config::kUpdatePeriodMs);
    const float own = channel.bufferSeconds();
    // A negative per-channel length means none was set, so the configured default in milliseconds
    // applies.
    const double seconds = own >= 0.0f ? own : configValue(Config::kBufferMs) / 1000.0;
    // Never less than two update periods plus a device callback, or the device runs dry.
    const double floor = 2.0 * period / 1000.0 + 0.025;
    // For example, a 10 ms period gives a floor of 0.045 s, which at 44100 Hz is 1984 frames; the
    // result is then held below the ring's capacity.
    const std::size_t frames = static_cast<std::size_t>(std::max(seconds, floor) * rate);
    return std::min(frames, channel.playback()->ring.capacity() - 1);
}

}  // namespace

void UpdateThread::start(int deviceRate) {
    std::lock_guard<std::mutex> g(lock_);
    if (running_) return;
    running_ = true;
    rate_ = deviceRate;
    thread_ = std::thread([this] { run(); });
}

void UpdateThread::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_) return;
        running_ = false;
    }
    wake_.notify_all();
    endThread(thread_);
}

void UpdateThread::kick() {
    {
        std::lock_guard<std::mutex> g(lock_);
        kicked_ = true;
    }
    wake_.notify_all();
}

void UpdateThread::run() {
    // Zero on the first pass, so the first refill runs at once.
    int waitMs = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait_for(g, std::chrono::milliseconds(waitMs), [this] { return !running_ || kicked_; });
            if (!running_) return;
            kicked_ = false;
        }
        waitMs = configValue(Config::kUpdatePeriodMs);
        for (const auto& channel : layer().playingChannels()) {
            channel->refill(rate_, targetFrames(*channel, rate_));
            const int untilEnd = channel->checkEnd(rate_);
            // A negative result means no end is due; otherwise the next wait ends one millisecond
            // past the reported end.
            if (untilEnd >= 0) waitMs = std::min(waitMs, untilEnd + 1);
        }
        // Counted by the device callback, which cannot write a log line itself.
        if (const unsigned long long dry = mixer::takeUnderruns())
            logger::logFormat("AUDIO", "Output underrun: a playing buffer ran dry %llu time(s)", dry);
    }
}

}  // namespace audio::detail
