// A single-producer single-consumer ring of interleaved float samples with a fixed capacity,
// allocated once. The producer never blocks or allocates: what does not fit is refused and
// counted by the caller.
//
// Each side's index sits on a cache line of its own, beside the last value that side saw of
// the other's index. A side reads the other's line only when its own view says the ring is too
// full (producer) or holds too little (consumer), so in the common case a write touches no
// line the other thread has written since: it is the copy and one store.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::detail {

class SampleRing {
public:
    SampleRing(std::size_t capacityFrames, int channels)
        : data_(capacityFrames * static_cast<std::size_t>(channels)), capacity_(capacityFrames), channels_(channels) {}

    int channels() const { return channels_; }

    // Producer: copies all `frames` or, when they do not fit, nothing; false then.
    bool write(const float* samples, std::size_t frames) {
        const std::uint64_t w = write_.load(std::memory_order_relaxed);
        if (capacity_ - static_cast<std::size_t>(w - readSeen_) < frames) {
            readSeen_ = read_.load(std::memory_order_acquire);
            if (capacity_ - static_cast<std::size_t>(w - readSeen_) < frames) return false;
        }
        forEachSpan(w, frames, [&](float* ring, std::size_t count) {
            std::copy(samples, samples + count, ring);
            samples += count;
        });
        write_.store(w + frames, std::memory_order_release);
        return true;
    }

    // Consumer: moves up to `frames` frames into `out`; returns how many.
    std::size_t read(float* out, std::size_t frames) {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        if (static_cast<std::size_t>(writeSeen_ - r) < frames) writeSeen_ = write_.load(std::memory_order_acquire);
        const std::size_t n = std::min<std::size_t>(frames, static_cast<std::size_t>(writeSeen_ - r));
        forEachSpan(r, n, [&](const float* ring, std::size_t samples) {
            out = std::copy(ring, ring + samples, out);
        });
        read_.store(r + n, std::memory_order_release);
        return n;
    }

private:
    // Calls `f(ringPointer, sampleCount)` for the one or two contiguous pieces of the ring
    // that `frames` frames from frame index `at` occupy.
    template <typename F>
    void forEachSpan(std::uint64_t at, std::size_t frames, F&& f) {
        const std::size_t ch = static_cast<std::size_t>(channels_);
        while (frames > 0) {
            const std::size_t start = static_cast<std::size_t>(at % capacity_);
            const std::size_t n = std::min(frames, capacity_ - start);
            f(data_.data() + start * ch, n * ch);
            frames -= n;
            at += n;
        }
    }

    static constexpr std::size_t kCacheLine = 64;

    std::vector<float> data_;
    std::size_t capacity_;
    int channels_;
    alignas(kCacheLine) std::atomic<std::uint64_t> write_{0};
    std::uint64_t readSeen_ = 0;  // the producer's last look at read_
    alignas(kCacheLine) std::atomic<std::uint64_t> read_{0};
    std::uint64_t writeSeen_ = 0;  // the consumer's last look at write_
};

}  // namespace audio::detail
