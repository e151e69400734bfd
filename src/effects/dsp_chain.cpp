#include "effects/dsp_chain.h"

#include "effects/center_cancel.h"
#include "effects/chain_params.h"
#include "effects/convolution.h"
#include "effects/effect_fade.h"
#include "effects/spatial_audio.h"
#include "effects/stereo_width.h"
#include "storage/settings.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace effects {

namespace {

// What one effect of the chain has attached to the output stream: its handle (0 when
// absent) and the fade that switches it off.
struct Attached {
    audio::Handle handle = 0;
    std::shared_ptr<EffectFade> fade;
};

// The effects attached to one output stream. The EQ's preamp and three bands run as one
// processor, so they share one handle. Effects switched off stay attached in `leaving` until
// they have faded out.
struct Chain {
    audio::Handle stream = 0;
    Attached reverbFx, echoFx, eqFx, compressorFx, stereoWidthDsp, centerCancelDsp, convolutionDsp, spatialDsp, volumeDsp;
    std::vector<Attached> leaving;
};

Chain& chain() {
    static Chain c;
    return c;
}

void detach(Attached& effect) {
    if (effect.handle != 0) audio::channelRemoveDsp(chain().stream, effect.handle);
    effect = {};
}

// Removes the effects that have faded out since they were switched off.
void removeFaded() {
    auto& leaving = chain().leaving;
    const auto faded = std::partition(leaving.begin(), leaving.end(), [](const Attached& e) { return !e.fade->faded(); });
    for (auto it = faded; it != leaving.end(); ++it) detach(*it);
    leaving.erase(faded, leaving.end());
}

// Switches the effect off: it fades out and is removed by a later change of the chain.
void switchOff(Attached& effect) {
    if (effect.handle == 0) return;
    effect.fade->switchOff();
    chain().leaving.push_back(std::move(effect));
    effect = {};
}

// `fadeIn`: the stream is already playing through the chain, so the effect fades in.
void attach(audio::Handle output, Attached& effect, ChainSlot slot, int sampleRate, bool fadeIn, int priority = 0) {
    if (effect.handle != 0) return;
    audio::DspProc proc = makeSlotProc(slot, sampleRate);
    if (!proc) return;
    auto [faded, fade] = EffectFade::wrap(std::move(proc), sampleRate, fadeIn);
    effect.handle = audio::channelSetDsp(output, std::move(faded), priority);
    if (effect.handle != 0) effect.fade = std::move(fade);
}

Attached* effectOf(int index) {
    Chain& c = chain();
    switch (index) {
        case 0: return &c.reverbFx;
        case 1: return &c.echoFx;
        case 2: return &c.eqFx;
        case 3: return &c.compressorFx;
        case 4: return &c.stereoWidthDsp;
        case 5: return &c.centerCancelDsp;
        case 6: return &c.convolutionDsp;
        case 7: return &c.spatialDsp;
        default: return nullptr;
    }
}

float legacyVolumeAttribute() {
    const EffectValues& v = effectValues();
    if (v.muted()) return 0.0f;
    const float volume = v.get(kIdVolume);
    return volume * volume;
}

// A processor built with the values of now, which reads them again at the start of every
// buffer: `read` makes its settings from the effect values, `apply` is its setter for them.
template <typename Processor, typename Read, typename Apply>
audio::DspProc procOf(int rate, Read read, Apply apply) {
    auto fx = std::make_shared<Processor>(rate, read(effectValues()));
    return [fx = std::move(fx), read, apply](float* buffer, int frames, int channels) {
        ((*fx).*apply)(read(effectValues()));
        fx->process(buffer, frames, channels);
    };
}

audio::DspProc makeReverbProc(int algorithm, int rate) {
    switch (algorithm) {
        case kReverbFreeverb: return procOf<Freeverb>(rate, freeverbParams, &Freeverb::setParams);
        case kReverbDx8: return procOf<Dx8Reverb>(rate, dx8ReverbParams, &Dx8Reverb::setParams);
        case kReverbI3dl2: return procOf<I3dl2Reverb>(rate, i3dl2ReverbParams, &I3dl2Reverb::setParams);
        default: return {};
    }
}

audio::DspProc makeEqProc(int rate) {
    const auto& a = storage::settings().advanced;
    const std::array<float, 3> centers = {a.eqBassFreq, a.eqMidFreq, a.eqTrebleFreq};
    return procOf<ThreeBandEq>(
        rate, [centers](const EffectValues& v) { return eqParams(v, centers); }, &ThreeBandEq::setParams);
}

}  // namespace

audio::DspProc makeSlotProc(ChainSlot slot, int rate) {
    switch (slot) {
        case ChainSlot::kReverb: return makeReverbProc(storage::settings().effects.reverbAlgorithm, rate);
        case ChainSlot::kEcho: return procOf<Echo>(rate, echoParams, &Echo::setParams);
        case ChainSlot::kEq: return makeEqProc(rate);
        case ChainSlot::kCompressor: return procOf<Compressor>(rate, compressorParams, &Compressor::setParams);
        case ChainSlot::kStereoWidth: return procOf<StereoWidth>(rate, stereoWidthOf, &StereoWidth::setWidth);
        case ChainSlot::kCenterCancel:
            return procOf<CenterCancel>(rate, centerCancelAmountOf, &CenterCancel::setAmount);
        case ChainSlot::kConvolution: return makeConvolutionProc(rate);
        case ChainSlot::kSpatial: return makeSpatialProc();
        case ChainSlot::kVolume: return procOf<VolumeStage>(rate, volumeStageParams, &VolumeStage::setParams);
    }
    return {};
}

void applyEffectChain(audio::Handle output) {
    if (output == 0) return;
    Chain& c = chain();
    // On the stream the chain was built on, effects join while it plays and fade in. A
    // different stream starts a fresh chain: whatever was attached to another one went away
    // with it.
    const bool fadeIn = c.stream == output;
    if (!fadeIn) {
        c = Chain{};
        c.stream = output;
    }
    removeFaded();
    audio::ChannelInfo info;
    if (!audio::channelGetInfo(output, info)) return;
    const int rate = info.freq > 0 ? info.freq : 44100;
    const auto& s = storage::settings();

    if (s.effects.reverbAlgorithm > 0) attach(output, c.reverbFx, ChainSlot::kReverb, rate, fadeIn);
    if (s.dspEffects.echo) attach(output, c.echoFx, ChainSlot::kEcho, rate, fadeIn);
    if (s.dspEffects.eq) attach(output, c.eqFx, ChainSlot::kEq, rate, fadeIn);
    if (s.dspEffects.compressor) attach(output, c.compressorFx, ChainSlot::kCompressor, rate, fadeIn);
    if (s.dspEffects.stereoWidth) attach(output, c.stereoWidthDsp, ChainSlot::kStereoWidth, rate, fadeIn);
    if (s.dspEffects.centerCancel) attach(output, c.centerCancelDsp, ChainSlot::kCenterCancel, rate, fadeIn);
    if (s.dspEffects.convolution) attach(output, c.convolutionDsp, ChainSlot::kConvolution, rate, fadeIn);
    // 3D audio that cannot start says why and switches itself off.
    if (s.dspEffects.spatialAudio && c.spatialDsp.handle == 0 && startSpatialAudio(rate))
        attach(output, c.spatialDsp, ChainSlot::kSpatial, rate, fadeIn);
    if (effectValues().legacyVolume())
        audio::channelSetAttribute(output, audio::Attrib::kVol, legacyVolumeAttribute());
    else
        attach(output, c.volumeDsp, ChainSlot::kVolume, rate, fadeIn, kVolumeStagePriority);
}

void removeEffectChain(audio::Handle /*output*/) {
    Chain& c = chain();
    for (int index = 0; index < kDspEffectCount; ++index) detach(*effectOf(index));
    detach(c.volumeDsp);
    for (Attached& e : c.leaving) detach(e);
    c.leaving.clear();
    c.stream = 0;
}

bool effectEnabled(int index) {
    if (index == kDspReverb) return reverbAlgorithm() > 0;
    if (index < 0 || index >= kDspEffectCount) return false;
    return storage::settings().dspEffects.byGroup(index);
}

void setEffectEnabled(int index, bool enabled) {
    if (index <= kDspReverb || index >= kDspEffectCount) return;
    bool& flag = storage::settings().dspEffects.byGroup(index);
    const bool was = flag;
    flag = enabled;
    const audio::Handle output = chain().stream;
    if (output == 0) return;
    if (enabled && !was) {
        applyEffectChain(output);
    } else if (!enabled && was) {
        removeFaded();
        if (Attached* effect = effectOf(index)) switchOff(*effect);
    }
}

int reverbAlgorithm() { return storage::settings().effects.reverbAlgorithm; }

void setReverbAlgorithm(int algorithm) {
    if (algorithm < kReverbOff || algorithm > kReverbI3dl2) return;
    // The kind playing fades out while the new one fades in.
    removeFaded();
    switchOff(chain().reverbFx);
    auto& s = storage::settings();
    s.effects.reverbAlgorithm = algorithm;
    s.dspEffects.reverb = algorithm > 0;
    const audio::Handle output = chain().stream;
    if (algorithm > 0 && output != 0) applyEffectChain(output);
}

void setLegacyVolume(bool on) {
    storage::settings().advanced.legacyVolume = on;
    effectValues().setLegacyVolume(on);
    const audio::Handle output = chain().stream;
    if (output == 0) return;
    if (on) {
        audio::channelSetAttribute(output, audio::Attrib::kVol, legacyVolumeAttribute());
    } else {
        audio::channelSetAttribute(output, audio::Attrib::kVol, 1.0f);
        applyEffectChain(output);
    }
}

void volumeStateChanged(float volume, bool muted) {
    effectValues().set(kIdVolume, volume);
    effectValues().setMuted(muted);
}

}  // namespace effects
