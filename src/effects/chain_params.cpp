/*
 * Turns the stored percent, millisecond and decibel values into each processor's settings struct.
 * Each function only reads the EffectValues it is given. Settings that have no control of their
 * own are fixed here.
 */
#include "effects/chain_params.h"

#include <cmath>

namespace effects {

FreeverbParams freeverbParams(const EffectValues& p) {
    // A mix of 50% gives dry 0.5 and wet 1.5, because the wet side is scaled by 3.
    const float mix = p.get(kIdReverbMix) / 100.0f;
    FreeverbParams f;
    f.dryMix = 1.0f - mix;
    f.wetMix = mix * 3.0f;
    f.roomSize = p.get(kIdReverbRoom) / 100.0f;
    f.damp = p.get(kIdReverbDamp) / 100.0f;
    f.width = 1.0f;
    return f;
}

Dx8ReverbParams dx8ReverbParams(const EffectValues& p) {
    Dx8ReverbParams d;
    d.inGainDb = 0.0f;
    d.reverbMixDb = p.get(kIdDx8ReverbMix);
    d.reverbTimeMs = p.get(kIdDx8ReverbTime);
    d.hfRatio = p.get(kIdDx8HfRatio);
    return d;
}

I3dl2ReverbParams i3dl2ReverbParams(const EffectValues& p) {
    I3dl2ReverbParams r;
    // Truncation goes toward zero: -1000.7 becomes -1000.
    r.room = static_cast<int>(p.get(kIdI3dl2Room));  // truncated, as the millibel field is whole
    // From here on, the fields that are not user controls take fixed values.
    r.roomHF = 0;
    r.decayTime = p.get(kIdI3dl2Decay);
    r.decayHFRatio = 0.83f;
    r.reflections = -2602;
    r.reflectionsDelay = 0.007f;
    r.reverb = 200;
    r.reverbDelay = 0.011f;
    r.diffusion = p.get(kIdI3dl2Diffusion);
    r.density = p.get(kIdI3dl2Density);
    r.hfReference = 5000.0f;
    return r;
}

EchoParams echoParams(const EffectValues& p) {
    const float mix = p.get(kIdEchoMix) / 100.0f;
    EchoParams e;
    e.dryMix = 1.0f - mix;
    e.wetMix = mix;
    // Milliseconds become seconds: 300 gives 0.3.
    e.delay = p.get(kIdEchoDelay) / 1000.0f;
    e.feedback = p.get(kIdEchoFeedback) / 100.0f;
    e.stereo = true;
    return e;
}

ThreeBandEqParams eqParams(const EffectValues& p, const std::array<float, 3>& centersHz) {
    constexpr int kBandIds[3] = {kIdEqBass, kIdEqMid, kIdEqTreble};
    ThreeBandEqParams e;
    // Decibels become a linear amplitude: +6 dB gives about 1.995, and -6 dB about 0.501.
    e.preampGain = std::pow(10.0f, p.get(kIdEqPreamp) / 20.0f);
    for (int b = 0; b < 3; ++b) {
        e.bands[b].centerHz = centersHz[b];
        // Band gains stay in decibels; only the preamp is converted here.
        e.bands[b].gainDb = p.get(kBandIds[b]);
        e.bands[b].bandwidthOctaves = kEqBandwidthOctaves;
    }
    return e;
}

CompressorParams compressorParams(const EffectValues& p) {
    CompressorParams c;
    c.gainDb = p.get(kIdCompGain);
    c.thresholdDb = p.get(kIdCompThreshold);
    c.ratio = p.get(kIdCompRatio);
    c.attackMs = p.get(kIdCompAttack);
    c.releaseMs = p.get(kIdCompRelease);
    return c;
}

// Percent becomes a factor, with no clamp: 150 gives 1.5.
float stereoWidthOf(const EffectValues& p) { return p.get(kIdStereoWidth) / 100.0f; }

// A value of -100..100 becomes -1..1; CenterCancel::setAmount clamps anything outside that range.
float centerCancelAmountOf(const EffectValues& p) { return p.get(kIdCenterCancel) / 100.0f; }

VolumeStageParams volumeStageParams(const EffectValues& p) {
    VolumeStageParams v;
    v.volume = p.get(kIdVolume);
    v.muted = p.muted();
    v.legacyVolume = p.legacyVolume();
    return v;
}

}  // namespace effects
