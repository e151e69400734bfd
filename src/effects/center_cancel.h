// Center cancel, by amount a in -1 .. 1 (the "Center Cancel" percentage / 100):
//  - a = 0: the sound is left untouched;
//  - a < 0: in the time domain every sample becomes (sample - mid) x (1 + a) + mid, narrowing
//    the stereo image towards the centre; -1 gives the mid signal on both sides;
//  - a > 0: the centre is removed in the frequency domain (SpectralCenterRemover), with its
//    latency of 4096 samples.
// Only two-channel streams are touched.
//
// Moving between the time-domain side and the spectral side cross-fades the two outputs over
// 10 ms instead of jumping; the spectral processor starts afresh each time it is entered.
// Real-time safe once constructed (the constructor makes the FFT plans: not on the audio
// thread).
#pragma once

#include "effects/linear_ramp.h"
#include "effects/spectral_center_remover.h"

#include <array>

namespace effects {

class CenterCancel {
public:
    CenterCancel(int sampleRate, float amount);

    void setAmount(float amount);
    void process(float* buffer, int frames, int channels);

private:
    static constexpr int kChunk = 512;

    void narrow(float* stereo, int frames);

    int ramp_;
    float amount_ = 0.0f;
    float spectralAmount_ = 0.0f;  // the last positive amount: used while the spectral side fades out
    bool spectral_ = false;      // the side heard once any cross-fade is over
    int fadeLeft_ = 0;           // frames left of the cross-fade into the current side
    LinearRamp keep_{1.0f};      // 1 + a on the time-domain side
    SpectralCenterRemover remover_;
    std::array<float, 2 * kChunk> other_{};
};

}  // namespace effects
