// A single-producer single-consumer ring of stereo float frames: the update thread writes,
// the device callback reads (and mixes). The consumer never blocks or allocates.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::detail {

class FrameRing {
public:
    explicit FrameRing(std::size_t capacityFrames) : data_(capacityFrames * 2), capacity_(capacityFrames) {}

    std::size_t capacity() const { return capacity_; }

    // --- producer side (the update thread, or the control thread holding the pipeline lock)
    std::uint64_t writeIndex() const { return write_.load(std::memory_order_relaxed); }
    // Frames queued and not yet played (what was flushed does not count).
    std::size_t queued() const {
        const std::uint64_t w = write_.load(std::memory_order_relaxed);
        return static_cast<std::size_t>(w - effectiveRead());
    }
    void write(const float* stereo, std::size_t frames) {
        std::uint64_t w = write_.load(std::memory_order_relaxed);
        while (frames > 0) {
            const std::size_t at = static_cast<std::size_t>(w % capacity_);
            const std::size_t n = std::min(frames, capacity_ - at);
            std::copy(stereo, stereo + n * 2, data_.begin() + static_cast<std::ptrdiff_t>(at * 2));
            stereo += n * 2;
            frames -= n;
            w += n;
        }
        write_.store(w, std::memory_order_release);
    }
    // Everything written so far is dropped: the consumer skips to the write index.
    void flush() { flushMark_.store(write_.load(std::memory_order_relaxed), std::memory_order_release); }

    // --- consumer side (the device callback)
    std::uint64_t readIndex() const { return effectiveRead(); }
    // Where the last flush left the consumer (0 before any).
    std::uint64_t flushIndex() const { return flushMark_.load(std::memory_order_acquire); }
    // Adds up to `frames` queued frames to `out` (stereo); returns how many were taken.
    std::size_t mixInto(float* out, std::size_t frames) {
        std::uint64_t r = effectiveRead();
        const std::uint64_t w = write_.load(std::memory_order_acquire);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, w - r));
        for (std::size_t i = 0; i < n; ++i, ++r) {
            const std::size_t at = static_cast<std::size_t>(r % capacity_) * 2;
            out[i * 2] += data_[at];
            out[i * 2 + 1] += data_[at + 1];
        }
        read_.store(r, std::memory_order_release);
        return n;
    }

private:
    std::uint64_t effectiveRead() const {
        return std::max(read_.load(std::memory_order_acquire), flushMark_.load(std::memory_order_acquire));
    }

    std::vector<float> data_;
    std::size_t capacity_;
    std::atomic<std::uint64_t> write_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> flushMark_{0};
};

}  // namespace audio::detail
