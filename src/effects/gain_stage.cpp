/*
 * Scales the buffer in place. A steady gain multiplies every sample in one pass and does nothing
 * when it is exactly 1.
 */
#include "effects/gain_stage.h"

#include <cstddef>

namespace effects {

void GainStage::process(float* buffer, int frames, int channels) {
    if (channels < 1 || frames <= 0) return;
    if (!gain_.ramping()) {
        const float g = gain_.current();
        if (g == 1.0f) return;
        const std::size_t count = static_cast<std::size_t>(frames) * channels;
        for (std::size_t i = 0; i < count; ++i) buffer[i] *= g;
        return;
    }
    // While gliding, the gain steps once per frame and the same value scales every channel of that
    // frame.
    for (int n = 0; n < frames; ++n) {
        const float g = gain_.next();
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        for (int c = 0; c < channels; ++c) frame[c] *= g;
    }
}

}  // namespace effects
