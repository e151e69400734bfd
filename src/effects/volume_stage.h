// The final volume stage: every sample is multiplied by the square of the volume (a rough
// loudness curve), or by 0 when muted. At a volume of exactly 1 and not muted the samples are
// left untouched, bit for bit. With the legacy volume choice the stream's own volume attribute
// does the work instead and this stage does nothing. Gain changes glide over 10 ms.
#pragma once

#include "effects/linear_ramp.h"

namespace effects {

struct VolumeStageParams {
    float volume = 1.0f;
    bool muted = false;
    bool legacyVolume = false;
};

class VolumeStage {
public:
    VolumeStage(int sampleRate, const VolumeStageParams& params);

    void setParams(const VolumeStageParams& params);
    void process(float* buffer, int frames, int channels);

private:
    int ramp_;
    VolumeStageParams params_;
    LinearRamp gain_{1.0f};
};

}  // namespace effects
