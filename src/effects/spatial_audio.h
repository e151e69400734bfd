// 3D audio in the effect chain: the one process-wide renderer, started for the output
// stream's rate when the effect is added, and the chain's procedure, which renders with the
// 3D parameters (ids 30-37) read at every buffer.
#pragma once

#include "audio/audio.h"
#include "effects/effect_values.h"
#include "effects/spatial_renderer.h"

namespace effects {

SpatialRenderer& spatialRenderer();

SpatialParams spatialParams(const EffectValues& v);

// UI thread. Starts the renderer for `sampleRate`. On failure shows its text in a box
// captioned "3D Audio Error", switches 3D audio off and returns false.
bool startSpatialAudio(int sampleRate);

// The procedure that renders two-channel buffers (others pass untouched).
audio::DspProc makeSpatialProc();

}  // namespace effects
