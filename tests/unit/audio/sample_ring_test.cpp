// The recording ring: what fits, what is refused, wrapping, and a producer and consumer on two
// threads handing over every sample in order.
#include "audio/sample_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using audio::detail::SampleRing;

// Stereo frames numbered from `first`: frame i holds (i, -i).
std::vector<float> frames(int first, int count) {
    std::vector<float> out;
    for (int i = first; i < first + count; ++i) out.insert(out.end(), {float(i), float(-i)});
    return out;
}

// Each step on a ring of 8 stereo frames: a write of `count` frames (numbered on from the last
// one written) that must be taken or refused, or a read of up to `count` frames that must give
// back `expect` frames, numbered on from the last one read.
TEST(SampleRing, TakesWhatFitsRefusesTheRestAndWraps) {
    struct Step {
        bool write;
        int count;
        int expect;  // write: 1 taken, 0 refused; read: frames returned
    };
    const Step steps[] = {
        {true, 5, 1},  {true, 4, 0},   // 5 of 8 used: 4 more do not fit, and nothing of them is kept
        {true, 3, 1},  {true, 1, 0},   // full
        {false, 2, 2},                 // room for 2 again: the producer sees it
        {true, 2, 1},                  // wraps past the end of the storage
        {false, 20, 8},                // everything, in order, across the wrap
        {false, 4, 0},                 // empty
        {true, 8, 1},  {false, 3, 3}, {true, 3, 1}, {false, 8, 8},
    };
    SampleRing ring(8, 2);
    int written = 0, read = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.write) {
            const std::vector<float> in = frames(written, s.count);
            const bool taken = ring.write(in.data(), static_cast<std::size_t>(s.count));
            EXPECT_EQ(taken, s.expect == 1);
            if (taken) written += s.count;
        } else {
            std::vector<float> out(static_cast<std::size_t>(s.count) * 2, 99.0f);
            const std::size_t n = ring.read(out.data(), static_cast<std::size_t>(s.count));
            ASSERT_EQ(n, static_cast<std::size_t>(s.expect));
            out.resize(n * 2);
            EXPECT_EQ(out, frames(read, static_cast<int>(n)));
            read += static_cast<int>(n);
        }
    }
}

// The writer thread drains while the producer writes blocks of uneven sizes that fill the ring
// and wrap at every place of it: every frame arrives once, in order, and nothing written is lost.
TEST(SampleRing, TwoThreadsHandOverEveryFrameInOrder) {
    constexpr int kTotal = 200000;  // two hundred times round the ring
    SampleRing ring(1000, 2);
    std::vector<float> received;
    received.reserve(static_cast<std::size_t>(kTotal) * 2);
    std::thread consumer([&] {
        std::vector<float> block(2 * 333);
        while (received.size() < static_cast<std::size_t>(kTotal) * 2) {
            const std::size_t n = ring.read(block.data(), 333);
            received.insert(received.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * 2);
            if (n == 0) std::this_thread::yield();
        }
    });
    int sent = 0, block = 1;
    while (sent < kTotal) {
        const int n = std::min(block, kTotal - sent);
        const std::vector<float> in = frames(sent, n);
        if (ring.write(in.data(), static_cast<std::size_t>(n))) {
            sent += n;
            block = block % 97 + 1;
        } else {
            std::this_thread::yield();
        }
    }
    consumer.join();
    EXPECT_EQ(received, frames(0, kTotal));
}

}  // namespace
