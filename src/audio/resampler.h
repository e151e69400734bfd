// A variable-ratio resampler (windowed sinc) between a Source and the device rate. At a ratio
// of exactly 1 it passes frames through untouched.
#pragma once

#include "audio/source.h"

#include <vector>

namespace audio::detail {

class Resampler {
public:
    void reset(int channels);
    // Writes up to `frames` output frames made from `in`, reading `ratio` input frames per
    // output frame. Returns the frames written, 0 when the input has nothing yet, -1 once the
    // input has ended and everything has been written.
    int process(Source& in, float* out, int frames, double ratio);

private:
    bool pull(Source& in, int wanted);
    void compact(int keepBefore);

    int channels_ = 2;
    std::vector<float> buf_;  // input frames, buf_[0 .. have_)
    int have_ = 0;
    double pos_ = 0.0;        // input frame the next output frame is centred on
    bool ended_ = false;
    int endAt_ = 0;           // first frame index past the real input once ended
    std::vector<float> weights_;
};

}  // namespace audio::detail
