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

// readRuns4 over `count` lines (a multiple of four) kept `stride` floats apart from `base`,
// line i read from delays[i] frames behind `position`: taps[n * count + i] for n < frames.
inline void readTaps(const float* base, std::size_t stride, unsigned mask, unsigned position, const int* delays,
                     int count, int frames, float* taps) {
    for (int g = 0; g < count; g += 4) {
        const float* lines[4];
        unsigned from[4];
        for (int j = 0; j < 4; ++j) {
            lines[j] = base + static_cast<std::size_t>(g + j) * stride;
            from[j] = position - static_cast<unsigned>(delays[g + j]);
        }
        readRuns4(lines, mask, from, frames, taps + g, count);
    }
}

// The way back: taps[n * count + i] goes into line i at position + n.
inline void writeTaps(float* base, std::size_t stride, unsigned mask, unsigned position, int count, int frames,
                      const float* taps) {
    for (int g = 0; g < count; g += 4) {
        float* lines[4];
        for (int j = 0; j < 4; ++j) lines[j] = base + static_cast<std::size_t>(g + j) * stride;
        writeRuns4(lines, mask, position, frames, taps + g, count);
    }
}

// An all-pass filter over `signal`, in place, with a ring `line` of `size` floats (a power of
// two) written from `position` on: for every sample, step(delayed, x, w) takes the sample
// `delay` frames back in the line, turns the signal sample x into the output and sets w, what
// the line keeps. Between wraps, and never longer than the delay, the reads and the writes are
// two separate straight runs, which the compiler turns into vector code.
template <typename Step>
inline void allPassRuns(float* line, int size, unsigned position, int delay, float* signal, int frames, Step step) {
    const int mask = size - 1;
    int write = static_cast<int>(position & static_cast<unsigned>(mask));
    int read = (write - delay) & mask;
    for (int n = 0; n < frames;) {
        const int run = std::min({frames - n, size - write, size - read, delay});
        float* __restrict w = line + write;
        const float* __restrict r = line + read;
        float* __restrict x = signal + n;
        for (int i = 0; i < run; ++i) step(r[i], x[i], w[i]);
        n += run;
        write = (write + run) & mask;
        read = (read + run) & mask;
    }
}

}  // namespace effects
