// Switching an effect on or off while sound plays: the effect's output fades in from the
// untouched signal, or back to it, over a few milliseconds instead of cutting (which would be
// heard as a click). Once faded out the effect is no longer run, and the chain may remove it.
//
// The switch is flipped on the UI thread; the fading runs on the audio layer's thread. Real-
// time safe: the scratch buffer is allocated by the constructor.
#pragma once

#include "audio/audio.h"
#include "effects/linear_ramp.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace effects {

class EffectFade {
public:
    // `fadeIn`: the effect starts silent and fades in; otherwise it starts fully on.
    EffectFade(int sampleRate, bool fadeIn);

    // Starts the fade out (UI thread).
    void switchOff() { on_ = false; }
    // True once the effect has faded out completely (any thread).
    bool faded() const { return faded_; }

    // Runs `effect` on the interleaved buffer, mixed with the untouched signal while fading.
    void run(const audio::DspProc& effect, float* buffer, int frames, int channels);

    // `effect` wrapped in a new fade: the procedure to attach, and the fade to switch off later.
    static std::pair<audio::DspProc, std::shared_ptr<EffectFade>> wrap(audio::DspProc effect, int sampleRate,
                                                                      bool fadeIn);

private:
    static constexpr int kScratchSamples = 2048;

    int frames_;
    std::atomic<bool> on_{true};
    std::atomic<bool> faded_{false};
    LinearRamp gain_;
    std::array<float, kScratchSamples> dry_{};
};

}  // namespace effects
