// How the parameter values (by effect parameter id) become the settings of each processor of
// the chain. Each function reads the values it needs once; the DSP callbacks call them at the
// start of every buffer.
#pragma once

#include "effects/compressor.h"
#include "effects/dx8_reverb.h"
#include "effects/echo.h"
#include "effects/effect_values.h"
#include "effects/freeverb.h"
#include "effects/i3dl2_reverb.h"
#include "effects/three_band_eq.h"
#include "effects/volume_stage.h"

namespace effects {

// The EQ bands' width.
constexpr float kEqBandwidthOctaves = 2.5f;

FreeverbParams freeverbParams(const EffectValues& p);
Dx8ReverbParams dx8ReverbParams(const EffectValues& p);
I3dl2ReverbParams i3dl2ReverbParams(const EffectValues& p);
EchoParams echoParams(const EffectValues& p);
// The centre frequencies (bass, mid, treble) are fixed when the EQ is created.
ThreeBandEqParams eqParams(const EffectValues& p, const std::array<float, 3>& centersHz);
CompressorParams compressorParams(const EffectValues& p);
float stereoWidthOf(const EffectValues& p);
float centerCancelAmountOf(const EffectValues& p);
VolumeStageParams volumeStageParams(const EffectValues& p);

}  // namespace effects
