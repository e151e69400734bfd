// A first-in first-out ring of interleaved float frames whose storage is allocated once, so the
// stream thread moves audio through it without touching the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tempo {

class SampleFifo {
public:
    // Room for `frames` frames of `channels` channels; empties the ring.
    void allocate(std::size_t frames, int channels) {
        channels_ = static_cast<std::size_t>(channels);
        capacity_ = frames;
        data_.assign(frames * channels_, 0.0f);
        clear();
    }
    void release() {
        data_ = {};
        capacity_ = 0;
        clear();
    }
    void clear() { head_ = size_ = 0; }

    std::size_t size() const { return size_; }
    std::size_t space() const { return capacity_ - size_; }
    std::size_t capacity() const { return capacity_; }

    // Appends up to `frames` frames (as many as there is room for); returns how many.
    std::size_t push(const float* in, std::size_t frames) {
        frames = std::min(frames, space());
        std::size_t at = (head_ + size_) % std::max<std::size_t>(capacity_, 1);
        for (std::size_t left = frames; left > 0;) {
            const std::size_t n = std::min(left, capacity_ - at);
            std::copy(in, in + n * channels_, data_.begin() + static_cast<std::ptrdiff_t>(at * channels_));
            in += n * channels_;
            left -= n;
            at = (at + n) % capacity_;
        }
        size_ += frames;
        return frames;
    }
    // Appends `frames` frames of silence (as many as there is room for).
    std::size_t pushSilence(std::size_t frames) {
        frames = std::min(frames, space());
        std::size_t at = (head_ + size_) % std::max<std::size_t>(capacity_, 1);
        for (std::size_t left = frames; left > 0;) {
            const std::size_t n = std::min(left, capacity_ - at);
            std::fill_n(data_.begin() + static_cast<std::ptrdiff_t>(at * channels_), n * channels_, 0.0f);
            left -= n;
            at = (at + n) % capacity_;
        }
        size_ += frames;
        return frames;
    }
    // Takes up to `frames` frames from the front into `out` (null: drops them); returns how many.
    std::size_t pop(float* out, std::size_t frames) {
        frames = std::min(frames, size_);
        for (std::size_t left = frames; left > 0;) {
            const std::size_t n = std::min(left, capacity_ - head_);
            if (out) {
                const auto from = data_.begin() + static_cast<std::ptrdiff_t>(head_ * channels_);
                std::copy(from, from + static_cast<std::ptrdiff_t>(n * channels_), out);
                out += n * channels_;
            }
            left -= n;
            head_ = (head_ + n) % capacity_;
        }
        size_ -= frames;
        if (size_ == 0) head_ = 0;
        return frames;
    }

private:
    std::vector<float> data_;
    std::size_t channels_ = 1;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tempo
