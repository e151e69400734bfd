// Sizing of the delay lines the processors keep: each line is a power of two long (so a
// position wraps with a mask) and lines kept side by side in one block are placed a little
// more than that apart. Without the gap, the samples written at the same position in every
// line would fall in the same cache set and evict one another at every frame.
#pragma once

#include "effects/simd.h"

#include <algorithm>
#include <cstddef>

namespace effects {

// The smallest power of two above n.
inline int powerOfTwoAbove(int n) {
    int size = 1;
    while (size <= n) size <<= 1;
    return size;
}

// Distance in floats between neighbouring lines of `size` floats: one cache line more.
inline std::size_t lineStride(int size) { return static_cast<std::size_t>(size) + 16; }

// The straight runs (one, or two around the wrap) of `count` positions from `from` on in a
// ring of size mask + 1: calls run(ring offset, index of the first sample, length).
template <typename Run>
inline void forEachRun(unsigned mask, unsigned from, int count, Run run) {
    const unsigned at = from & mask;
    const int first = std::min(count, static_cast<int>(mask + 1 - at));
    run(at, 0, first);
    if (first < count) run(0u, first, count - first);
}

// dst[n] = line at from + n.
inline void readRun(const float* line, unsigned mask, unsigned from, int count, float* dst) {
    forEachRun(mask, from, count, [&](unsigned at, int start, int length) {
        std::copy(line + at, line + at + length, dst + start);
    });
}

// line at to + n = src[n].
inline void writeRun(float* line, unsigned mask, unsigned to, int count, const float* src) {
    forEachRun(mask, to, count, [&](unsigned at, int start, int length) {
        std::copy(src + start, src + start + length, line + at);
    });
}

// acc[n] += gain x line at from + n.
inline void addRun(const float* line, unsigned mask, unsigned from, int count, float gain, float* acc) {
    forEachRun(mask, from, count, [&](unsigned at, int start, int length) {
        const float* src = line + at;
        float* out = acc + start;
        for (int i = 0; i < length; ++i) out[i] += gain * src[i];
    });
}

// Reads `count` samples from each of four ring lines (size mask + 1), line j from its own
// position from[j] on, into frame-major taps: taps[n * step + j] = line j at from[j] + n.
// Four samples of the four lines at a time are moved with one 4 x 4 transpose.
inline void readRuns4(const float* const lines[4], unsigned mask, const unsigned from[4], int count, float* taps, int step) {
    for (int n = 0; n < count;) {
        unsigned at[4];
        int chunk = count - n;  // up to the first wrap of any of the four
        for (int j = 0; j < 4; ++j) {
            at[j] = (from[j] + static_cast<unsigned>(n)) & mask;
            chunk = std::min(chunk, static_cast<int>(mask + 1 - at[j]));
        }
        int i = 0;
        for (; i + 4 <= chunk; i += 4) {
            simd::v4sf a = simd::load(lines[0] + at[0] + i), b = simd::load(lines[1] + at[1] + i);
            simd::v4sf c = simd::load(lines[2] + at[2] + i), d = simd::load(lines[3] + at[3] + i);
            simd::transpose(a, b, c, d);
            float* row = taps + static_cast<std::size_t>(n + i) * step;
            simd::store(row, a);
            simd::store(row + step, b);
            simd::store(row + 2 * step, c);
            simd::store(row + 3 * step, d);
        }
        for (; i < chunk; ++i)
            for (int j = 0; j < 4; ++j) taps[static_cast<std::size_t>(n + i) * step + j] = lines[j][at[j] + i];
        n += chunk;
    }
}

// The way back: taps[n * step + j] goes into line j at position to + n (the same position in
// all four lines).
inline void writeRuns4(float* const lines[4], unsigned mask, unsigned to, int count, const float* taps, int step) {
    for (int n = 0; n < count;) {
        const unsigned at = (to + static_cast<unsigned>(n)) & mask;
        const int chunk = std::min(count - n, static_cast<int>(mask + 1 - at));
        int i = 0;
        for (; i + 4 <= chunk; i += 4) {
            const float* row = taps + static_cast<std::size_t>(n + i) * step;
            simd::v4sf a = simd::load(row), b = simd::load(row + step);
            simd::v4sf c = simd::load(row + 2 * step), d = simd::load(row + 3 * step);
            simd::transpose(a, b, c, d);
            simd::store(lines[0] + at + i, a);
            simd::store(lines[1] + at + i, b);
            simd::store(lines[2] + at + i, c);
            simd::store(lines[3] + at + i, d);
        }
        for (; i < chunk; ++i)
            for (int j = 0; j < 4; ++j) lines[j][at + i] = taps[static_cast<std::size_t>(n + i) * step + j];
        n += chunk;
    }
}

}  // namespace effects
