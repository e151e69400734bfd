#include "effects/dsp_chain.h"

#include "effects/center_cancel.h"
#include "effects/chain_params.h"
#include "effects/effect_hooks.h"
#include "effects/stereo_width.h"
#include "storage/settings.h"

#include <array>
#include <memory>

namespace effects {

namespace {

// The handles attached to one output stream, each 0 when absent. The EQ's preamp and three
// bands run as one processor, so they share one handle.
struct Chain {
    audio::Handle stream = 0;
    audio::Handle reverbFx = 0;
    audio::Handle echoFx = 0;
    audio::Handle eqFx = 0;
    audio::Handle compressorFx = 0;
    audio::Handle stereoWidthDsp = 0;
    audio::Handle centerCancelDsp = 0;
    audio::Handle volumeDsp = 0;
};

Chain& chain() {
    static Chain c;
    return c;
}

void detach(audio::Handle& handle) {
    if (handle != 0) audio::channelRemoveDsp(chain().stream, handle);
    handle = 0;
}

void attach(audio::Handle output, audio::Handle& handle, ChainSlot slot, int sampleRate, int priority = 0) {
    if (handle != 0) return;
    audio::DspProc proc = makeSlotProc(slot, sampleRate);
    if (proc) handle = audio::channelSetDsp(output, std::move(proc), priority);
}

void detachEffect(int index) {
    Chain& c = chain();
    switch (index) {
        case 0: detach(c.reverbFx); break;
        case 1: detach(c.echoFx); break;
        case 2: detach(c.eqFx); break;
        case 3: detach(c.compressorFx); break;
        case 4: detach(c.stereoWidthDsp); break;
        case 5: detach(c.centerCancelDsp); break;
        default: break;  // convolution and 3D audio attach nothing yet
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
        case ChainSlot::kVolume: return procOf<VolumeStage>(rate, volumeStageParams, &VolumeStage::setParams);
    }
    return {};
}

void applyEffectChain(audio::Handle output) {
    if (output == 0) return;
    Chain& c = chain();
    if (c.stream != output) {
        // Whatever was attached to another stream went away with it.
        c = Chain{};
        c.stream = output;
    }
    audio::ChannelInfo info;
    if (!audio::channelGetInfo(output, info)) return;
    const int rate = info.freq > 0 ? info.freq : 44100;
    const auto& s = storage::settings();

    if (s.effects.reverbAlgorithm > 0) attach(output, c.reverbFx, ChainSlot::kReverb, rate);
    if (s.dspEffects.echo) attach(output, c.echoFx, ChainSlot::kEcho, rate);
    if (s.dspEffects.eq) attach(output, c.eqFx, ChainSlot::kEq, rate);
    if (s.dspEffects.compressor) attach(output, c.compressorFx, ChainSlot::kCompressor, rate);
    if (s.dspEffects.stereoWidth) attach(output, c.stereoWidthDsp, ChainSlot::kStereoWidth, rate);
    if (s.dspEffects.centerCancel) attach(output, c.centerCancelDsp, ChainSlot::kCenterCancel, rate);
    if (effectValues().legacyVolume())
        audio::channelSetAttribute(output, audio::Attrib::kVol, legacyVolumeAttribute());
    else
        attach(output, c.volumeDsp, ChainSlot::kVolume, rate, kVolumeStagePriority);
}

void applyEffectChain() { applyEffectChain(currentOutput()); }

void removeEffectChain(audio::Handle /*output*/) {
    Chain& c = chain();
    for (int index = 0; index < 6; ++index) detachEffect(index);
    detach(c.volumeDsp);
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
    const audio::Handle output = currentOutput();
    if (output == 0) return;
    if (enabled && !was) applyEffectChain(output);
    else if (!enabled && was && chain().stream == output) detachEffect(index);
}

int reverbAlgorithm() { return storage::settings().effects.reverbAlgorithm; }

void setReverbAlgorithm(int algorithm) {
    if (algorithm < kReverbOff || algorithm > kReverbI3dl2) return;
    detach(chain().reverbFx);
    auto& s = storage::settings();
    s.effects.reverbAlgorithm = algorithm;
    s.dspEffects.reverb = algorithm > 0;
    const audio::Handle output = currentOutput();
    if (algorithm > 0 && output != 0) applyEffectChain(output);
}

void setLegacyVolume(bool on) {
    storage::settings().advanced.legacyVolume = on;
    effectValues().setLegacyVolume(on);
    const audio::Handle output = currentOutput();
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
