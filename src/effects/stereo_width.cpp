/*
 * Scales the side part of each interleaved stereo frame by the gliding width while keeping the
 * mid, and skips all work at a steady width of exactly 1.
 */
#include "effects/stereo_width.h"

#include <cstddef>

namespace effects {

void StereoWidth::process(float* buffer, int frames, int channels) {
    if (channels != 2) return;
    if (!width_.ramping() && width_.current() == 1.0f) return;
    // The ramp is stepped on a local copy and stored back after the loop, so it advances exactly
    // one step per frame; w = 0 gives both channels the mid, w = 1 gives back L and R.
    LinearRamp width = width_;
    for (int n = 0; n < frames; ++n) {
        float* frame = buffer + static_cast<std::size_t>(2 * n);
        const float w = width.next();
        const float mid = (frame[0] + frame[1]) * 0.5f;
        const float side = (frame[0] - frame[1]) * 0.5f * w;
        frame[0] = mid + side;
        frame[1] = mid - side;
    }
    width_ = width;
}

}  // namespace effects
