/*
 * Applies the volume gain to interleaved audio. It glides per frame while the target moves, does
 * one flat multiply when steady, and does nothing in legacy mode or at unmuted volume 1.
 */
#include "effects/volume_stage.h"

#include <cstddef>

namespace effects {

VolumeStage::VolumeStage(int sampleRate, const VolumeStageParams& params) : ramp_(rampFrames(sampleRate)) {
    setParams(params);
    // jumpTo skips the initial glide, so the first buffer already plays at the configured gain.
    gain_.jumpTo(gain_.target());
}

void VolumeStage::setParams(const VolumeStageParams& p) {
    params_ = p;
    // In legacy mode the ramp is left at its last target.
    if (p.legacyVolume) return;
    gain_.setTarget(p.muted ? 0.0f : p.volume * p.volume, ramp_);
}

void VolumeStage::process(float* buffer, int frames, int channels) {
    if (params_.legacyVolume || channels < 1) return;
    if (!gain_.ramping()) {
        // Unmuted volume 1 means a gain of 1, so the buffer is returned bit for bit.
        if (!params_.muted && params_.volume == 1.0f) return;
        const float g = gain_.current();
        const std::size_t count = static_cast<std::size_t>(frames) * channels;
        for (std::size_t i = 0; i < count; ++i) buffer[i] *= g;
        return;
    }
    LinearRamp gain = gain_;
    for (int n = 0; n < frames; ++n) {
        const float g = gain.next();
        float* frame = buffer + static_cast<std::size_t>(n) * channels;
        for (int c = 0; c < channels; ++c) frame[c] *= g;
    }
    gain_ = gain;
}

}  // namespace effects
