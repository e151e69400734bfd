// One run of equal partitions of an impulse response, convolved with the input in the
// frequency domain (uniformly partitioned overlap-add).
//
// A run holds `count` partitions of `size` frames starting at frame `offset` of the response.
// Each input block of `size` frames, zero-padded to 2 x size, is transformed once and kept in
// a ring of the last `count` input spectra; the partitions are transformed the same way at
// load. Per block the output spectrum is the sum over j of input spectrum (now - j) x
// partition j, and its inverse transform gives 2 x size frames to add to the output from the
// block's first frame + offset on: the first half completes those frames, the second half is
// the start of the next block's.
#pragma once

#include "effects/fftw_buffer.h"

#include <vector>

namespace effects {

struct SegmentLayout {
    int size = 0;    // frames per partition
    int count = 0;   // partitions
    int offset = 0;  // first frame of the response covered
    int end() const { return offset + size * count; }
};

// How a response of `frames` frames is cut: `headCount` partitions of `block` frames, then
// runs of partitions four times larger each (twelve per run, so every run starts at least
// four of its partitions after the response's start), up to `maxSize` frames, which cover
// the rest. A run's input block is complete when its last frame arrives, and its first output
// is heard offset + block - size frames later (the output lags one block): never less than
// 3 x size + block frames, time enough to compute the larger runs away from the stream.
std::vector<SegmentLayout> segmentLayout(int frames, int block, int headCount, int maxSize);

// The transformed partitions of one run, made on the UI thread and read-only after.
struct SegmentSpectra {
    SegmentLayout layout;
    int stride = 0;                 // floats per stored spectrum: size + 1 bins, padded to 8
    FftwFloats re[2], im[2];        // partition j of channel c at j * stride
    fftwf_plan forward = nullptr;   // 2 x size points, real to complex
    fftwf_plan inverse = nullptr;

    // Transforms the frames of `left` and `right` that the layout covers (zeros past their end).
    SegmentSpectra(const SegmentLayout& layout, const std::vector<float>& left, const std::vector<float>& right);
};

// The running side of one run: the ring of input spectra and the scratch of one block. Made
// on the UI thread; run() then neither allocates nor waits.
class SegmentConvolver {
public:
    explicit SegmentConvolver(const SegmentSpectra& spectra);
    SegmentConvolver(const SegmentConvolver&) = delete;
    SegmentConvolver& operator=(const SegmentConvolver&) = delete;

    // Takes the next block of size frames per channel and writes the 2 x size frames per
    // channel it adds to the output (see above).
    void run(const float* const in[2], float* const out[2]);
    // Forgets every input block so far.
    void clear();

private:
    const SegmentSpectra& spectra_;
    int slot_ = 0;
    FftwFloats historyRe_[2], historyIm_[2];
    FftwFloats time_, bins_, accRe_, accIm_;
};

}  // namespace effects
