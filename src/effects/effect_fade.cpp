/*
 * Blends an effect's output with the untouched signal using a gain ramp aimed at 1 or 0 according
 * to on_. While the ramp moves, run copies each chunk into dry_, runs the effect in place, and
 * mixes per frame. Once the ramp is steady, run passes the rest of the buffer to the effect in one
 * call, or at gain 0 skips the effect and sets faded_.
 */
#include "effects/effect_fade.h"

#include <algorithm>

namespace effects {

EffectFade::EffectFade(int sampleRate, bool fadeIn) : frames_(rampFrames(sampleRate)), gain_(fadeIn ? 0.0f : 1.0f) {}

void EffectFade::run(const audio::DspProc& effect, float* buffer, int frames, int channels) {
    gain_.setTarget(on_ ? 1.0f : 0.0f, frames_);
    // Frames per chunk, chosen so that one chunk fits the scratch buffer: 1024 frames for stereo.
    const int chunk = std::max(1, kScratchSamples / std::max(1, channels));
    for (int at = 0; at < frames;) {
        float* b = buffer + static_cast<std::size_t>(at) * channels;
        if (!gain_.ramping()) {
            if (gain_.current() > 0.0f) effect(b, frames - at, channels);
            else faded_ = true;
            return;
        }
        const int n = std::min(chunk, frames - at);
        const std::size_t samples = static_cast<std::size_t>(n) * channels;
        std::copy(b, b + samples, dry_.begin());
        effect(b, n, channels);
        for (int i = 0; i < n; ++i) {
            const float g = gain_.next();
            float* wet = b + static_cast<std::size_t>(i) * channels;
            const float* dry = dry_.data() + static_cast<std::size_t>(i) * channels;
            for (int c = 0; c < channels; ++c) wet[c] = dry[c] + g * (wet[c] - dry[c]);
        }
        at += n;
    }
    if (!gain_.ramping() && gain_.current() == 0.0f) faded_ = true;
}

std::pair<audio::DspProc, std::shared_ptr<EffectFade>> EffectFade::wrap(audio::DspProc effect, int sampleRate,
                                                                        bool fadeIn) {
    auto fade = std::make_shared<EffectFade>(sampleRate, fadeIn);
    // The procedure shares ownership of the fade with the returned pointer.
    audio::DspProc proc = [fade, effect = std::move(effect)](float* buffer, int frames, int channels) {
        fade->run(effect, buffer, frames, channels);
    };
    return {std::move(proc), std::move(fade)};
}

}  // namespace effects
