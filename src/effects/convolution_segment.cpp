/*
 * Implements uniformly partitioned convolution in three steps. segmentLayout cuts a response into
 * runs. SegmentSpectra transforms each run's partitions once, with FFTW plans shared per transform
 * size. SegmentConvolver keeps a ring of input spectra; for each block it sums their products with
 * the partitions and transforms the sum back. Spectra are stored as separate real and imaginary
 * arrays padded to a stride, so multiplyAdd covers every stored float in whole groups of eight.
 */
#include "effects/convolution_segment.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace effects {

namespace {

// kGrowth is the factor by which each run's partition size exceeds the previous run's; kRunLength
// caps the partitions in every run but the last.
constexpr int kGrowth = 4;
constexpr int kRunLength = 12;

struct Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// One pair of plans per transform size, made on the UI thread (the FFTW planner is not
// thread-safe; executing a plan on other arrays of the same alignment is) and kept for the
// process. FFTW_ESTIMATE plans in milliseconds even for the largest runs.
Plans plansFor(int points) {
    static std::mutex lock;
    static std::map<int, Plans> made;
    std::lock_guard<std::mutex> guard(lock);
    // operator[] default-constructs an empty entry on the first request for a size, and a null
    // forward plan marks it as not planned yet.
    Plans& p = made[points];
    if (!p.forward) {
        // These arrays exist only for planning and are freed on return. The spectrum holds points
        // / 2 + 1 complex bins, which is points + 2 floats.
        FftwFloats time = fftwFloats(static_cast<std::size_t>(points));
        FftwFloats spectrum = fftwFloats(static_cast<std::size_t>(points) + 2);
        auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.get());
        p.forward = fftwf_plan_dft_r2c_1d(points, time.get(), bins, FFTW_ESTIMATE);
        p.inverse = fftwf_plan_dft_c2r_1d(points, bins, time.get(), FFTW_ESTIMATE);
    }
    return p;
}

// acc += x * h, complex, over `n` bins (a multiple of eight, so the loop runs in whole vectors).
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                 const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm, int n) {
    for (int k = 0; k < n; ++k) {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

// Widens both values before multiplying, so a large index times stride cannot overflow int.
std::size_t at(int index, int stride) { return static_cast<std::size_t>(index) * static_cast<std::size_t>(stride); }

}  // namespace

std::vector<SegmentLayout> segmentLayout(int frames, int block, int headCount, int maxSize) {
    std::vector<SegmentLayout> runs;
    if (frames <= 0) return runs;
    const int blocks = (frames + block - 1) / block;
    // Example: frames 100000, block 1024, headCount 16 gives a head of 16 x 1024 = 16384 frames.
    // Next comes a run of 4096 with min(21, 12) = 12 partitions, ending at 65536. Then a run of
    // 16384 takes the 3 it needs, ending at 114688.
    runs.push_back({block, std::min(blocks, headCount), 0});
    int size = block * kGrowth;
    while (runs.back().end() < frames) {
        const int offset = runs.back().end();
        const int needed = (frames - offset + size - 1) / size;
        // Once the size has reached maxSize, that run takes every remaining partition, so the loop
        // ends.
        const bool last = size >= maxSize;
        runs.push_back({size, last ? needed : std::min(needed, kRunLength), offset});
        if (!last) size = std::min(size * kGrowth, maxSize);
    }
    return runs;
}

SegmentSpectra::SegmentSpectra(const SegmentLayout& l, const std::vector<float>& left, const std::vector<float>& right)
    : layout(l), stride((l.size + 1 + 7) / 8 * 8) {
    // Zero-padding each partition to twice its length lets its linear convolution with a block (2
    // x size - 1 frames) fit without wrapping around.
    const int points = 2 * l.size;
    const Plans plans = plansFor(points);
    forward = plans.forward;
    inverse = plans.inverse;
    FftwFloats time = fftwFloats(static_cast<std::size_t>(points));
    FftwFloats spectrum = fftwFloats(static_cast<std::size_t>(points) + 2);
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.get());
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& samples = c == 0 ? left : right;
        const int frames = static_cast<int>(samples.size());
        re[c] = fftwFloats(at(l.count, stride));
        im[c] = fftwFloats(at(l.count, stride));
        for (int p = 0; p < l.count; ++p) {
            // Clamped to the response's length, so a partition past the end copies nothing and
            // transforms as silence.
            const int from = std::min(l.offset + p * l.size, frames);
            const int to = std::min(from + l.size, frames);
            std::fill(time.get(), time.get() + points, 0.0f);
            std::copy(samples.begin() + from, samples.begin() + to, time.get());
            fftwf_execute_dft_r2c(forward, time.get(), bins);
            float* r = re[c].get() + at(p, stride);
            float* i = im[c].get() + at(p, stride);
            for (int k = 0; k <= l.size; ++k) {
                r[k] = bins[k][0];
                i[k] = bins[k][1];
            }
        }
    }
}

SegmentConvolver::SegmentConvolver(const SegmentSpectra& spectra)
    : spectra_(spectra),
      time_(fftwFloats(2 * static_cast<std::size_t>(spectra.layout.size))),
      bins_(fftwFloats(2 * static_cast<std::size_t>(spectra.layout.size) + 2)),
      accRe_(fftwFloats(static_cast<std::size_t>(spectra.stride))),
      accIm_(fftwFloats(static_cast<std::size_t>(spectra.stride))) {
    for (int c = 0; c < 2; ++c) {
        historyRe_[c] = fftwFloats(at(spectra.layout.count, spectra.stride));
        historyIm_[c] = fftwFloats(at(spectra.layout.count, spectra.stride));
    }
}

void SegmentConvolver::clear() {
    // Zeroing the ring and resetting the slot makes the next run treat all earlier input as
    // silence.
    const std::size_t ring = at(spectra_.layout.count, spectra_.stride);
    for (int c = 0; c < 2; ++c) {
        std::fill(historyRe_[c].get(), historyRe_[c].get() + ring, 0.0f);
        std::fill(historyIm_[c].get(), historyIm_[c].get() + ring, 0.0f);
    }
    slot_ = 0;
}

void SegmentConvolver::run(const float* const in[2], float* const out[2]) {
    const int size = spectra_.layout.size;
    const int count = spectra_.layout.count;
    const int stride = spectra_.stride;
    // FFTW's transforms are unnormalised: a forward then inverse transform scales by the point
    // count, 2 x size, so the output is multiplied by its reciprocal.
    const float scale = 1.0f / static_cast<float>(2 * size);
    auto* bins = reinterpret_cast<fftwf_complex*>(bins_.get());
    float* time = time_.get();
    float* accRe = accRe_.get();
    float* accIm = accIm_.get();
    for (int c = 0; c < 2; ++c) {
        std::copy(in[c], in[c] + size, time);
        std::fill(time + size, time + 2 * size, 0.0f);
        fftwf_execute_dft_r2c(spectra_.forward, time, bins);
        // The newest spectrum overwrites the oldest one in the ring.
        float* newRe = historyRe_[c].get() + at(slot_, stride);
        float* newIm = historyIm_[c].get() + at(slot_, stride);
        for (int k = 0; k <= size; ++k) {
            newRe[k] = bins[k][0];
            newIm[k] = bins[k][1];
        }
        std::fill(accRe, accRe + stride, 0.0f);
        std::fill(accIm, accIm + stride, 0.0f);
        // Partition j meets the input spectrum j blocks old: slot, slot - 1, ... around the ring.
        for (int j = 0; j < count; ++j) {
            // Wraps around the ring: count 12, slot 2, j 5 gives h = 9.
            const int h = slot_ - j < 0 ? slot_ - j + count : slot_ - j;
            multiplyAdd(accRe, accIm, historyRe_[c].get() + at(h, stride), historyIm_[c].get() + at(h, stride),
                        spectra_.re[c].get() + at(j, stride), spectra_.im[c].get() + at(j, stride), stride);
        }
        for (int k = 0; k <= size; ++k) {
            bins[k][0] = accRe[k];
            bins[k][1] = accIm[k];
        }
        fftwf_execute_dft_c2r(spectra_.inverse, bins, time);
        // All 2 x size frames are written; the caller adds the second half into the following
        // block's output.
        for (int i = 0; i < 2 * size; ++i) out[c][i] = time[i] * scale;
    }
    // Advanced only after both channels, because they share one slot index.
    slot_ = slot_ + 1 == count ? 0 : slot_ + 1;
}

}  // namespace effects
