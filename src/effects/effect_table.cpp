/*
 * Holds one constant row per parameter in kTable, indexed by EffectId, so each row's position must
 * match its enum value. A row holds the name and unit to speak, the range, the step, the default
 * and the group. The stream parameters use kGroupStream, and each DSP parameter carries its
 * DspEffect number, which groups it with the rest of its effect. Defaults are read from the
 * settings key tables; the volume's default comes through its key's factor() rather than a def
 * field.
 */
#include "effects/effect_table.h"

#include "storage/setting_keys.h"

#include <array>

namespace effects {

namespace {

namespace playback = storage::keys::playback;
namespace dspParams = storage::keys::dspParams;

// Each parameter's default is its setting's (the settings file's table of keys).
constexpr std::array<EffectParam, kEffectCount> kTable = {{
    {"Volume", "%", 0, 4, 0.02f, playback::kVolume.factor(), kGroupStream},
    {"Pitch", " semitones", -12, 12, 1, playback::kPitch.def, kGroupStream},
    {"Tempo", "%", -75, 200, 5, playback::kTempo.def, kGroupStream},
    {"Rate", "x", 0.25f, 4, 0.01f, playback::kRate.def, kGroupStream},
    {"Reverb Mix", "%", 0, 100, 5, dspParams::def(kIdReverbMix), kDspReverb},
    {"Reverb Room", "%", 0, 100, 5, dspParams::def(kIdReverbRoom), kDspReverb},
    {"Reverb Damp", "%", 0, 100, 5, dspParams::def(kIdReverbDamp), kDspReverb},
    {"DX8 Reverb Time", "ms", 1, 3000, 100, dspParams::def(kIdDx8ReverbTime), kDspReverb},
    {"DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, dspParams::def(kIdDx8HfRatio), kDspReverb},
    {"DX8 Reverb Mix", "dB", -96, 0, 3, dspParams::def(kIdDx8ReverbMix), kDspReverb},
    {"I3DL2 Room", "mB", -10000, 0, 500, dspParams::def(kIdI3dl2Room), kDspReverb},
    {"I3DL2 Decay", "s", 0.1f, 20, 0.5f, dspParams::def(kIdI3dl2Decay), kDspReverb},
    {"I3DL2 Diffusion", "%", 0, 100, 5, dspParams::def(kIdI3dl2Diffusion), kDspReverb},
    {"I3DL2 Density", "%", 0, 100, 5, dspParams::def(kIdI3dl2Density), kDspReverb},
    {"Echo Delay", "ms", 10, 2000, 50, dspParams::def(kIdEchoDelay), kDspEcho},
    {"Echo Feedback", "%", 0, 90, 5, dspParams::def(kIdEchoFeedback), kDspEcho},
    {"Echo Mix", "%", 0, 100, 5, dspParams::def(kIdEchoMix), kDspEcho},
    {"EQ Preamp", "dB", -15, 0, 1, dspParams::def(kIdEqPreamp), kDspEq},
    {"EQ Bass", "dB", -15, 15, 1, dspParams::def(kIdEqBass), kDspEq},
    {"EQ Mid", "dB", -15, 15, 1, dspParams::def(kIdEqMid), kDspEq},
    {"EQ Treble", "dB", -15, 15, 1, dspParams::def(kIdEqTreble), kDspEq},
    {"Comp Threshold", "dB", -60, 0, 3, dspParams::def(kIdCompThreshold), kDspCompressor},
    {"Comp Ratio", ":1", 1, 20, 1, dspParams::def(kIdCompRatio), kDspCompressor},
    {"Comp Attack", "ms", 0.01f, 500, 10, dspParams::def(kIdCompAttack), kDspCompressor},
    {"Comp Release", "ms", 10, 2000, 50, dspParams::def(kIdCompRelease), kDspCompressor},
    {"Comp Gain", "dB", -20, 20, 1, dspParams::def(kIdCompGain), kDspCompressor},
    {"Stereo Width", "%", 0, 200, 10, dspParams::def(kIdStereoWidth), kDspStereoWidth},
    {"Center Cancel", "%", -100, 100, 10, dspParams::def(kIdCenterCancel), kDspCenterCancel},
    {"Conv Mix", "%", 0, 100, 5, dspParams::def(kIdConvMix), kDspConvolution},
    {"Conv Gain", "dB", -20, 20, 1, dspParams::def(kIdConvGain), kDspConvolution},
    {"3D Blend", "%", 0, 100, 5, dspParams::def(kId3dBlend), kDspSpatial},
    {"3D Width", " deg", 15, 90, 5, dspParams::def(kId3dWidth), kDspSpatial},
    {"3D Rotation", " deg", -180, 180, 5, dspParams::def(kId3dRotation), kDspSpatial},
    {"3D Mode", "", 0, 1, 1, dspParams::def(kId3dMode), kDspSpatial},
    {"3D Rear Speaker", "", 0, 1, 1, dspParams::def(kId3dRearSpeaker), kDspSpatial},
    {"3D Listener X", "", -50, 50, 1, dspParams::def(kId3dListenerX), kDspSpatial},
    {"3D Listener Y", "", -50, 50, 1, dspParams::def(kId3dListenerY), kDspSpatial},
    {"3D Listener Z", "", -50, 50, 1, dspParams::def(kId3dListenerZ), kDspSpatial},
}};

}  // namespace

// std::array::at checks the index and throws std::out_of_range for any id outside 0 ..
// kEffectCount - 1, so an id of uncertain origin can be tested with isValidEffectId first.
const EffectParam& effectParam(int id) { return kTable.at(static_cast<std::size_t>(id)); }

// True for 0 through 37, the rows of kTable.
bool isValidEffectId(int id) { return id >= 0 && id < kEffectCount; }

// Relies on each reverb kind's ids being contiguous. For example, id 8 (DX8 HF Ratio) falls in
// 7..9 and gives kReverbDx8, while an echo id such as 14, or a negative id, gives kReverbOff.
int reverbAlgorithmOf(int id) {
    if (id >= kIdReverbMix && id <= kIdReverbDamp) return kReverbFreeverb;
    if (id >= kIdDx8ReverbTime && id <= kIdDx8ReverbMix) return kReverbDx8;
    if (id >= kIdI3dl2Room && id <= kIdI3dl2Density) return kReverbI3dl2;
    return kReverbOff;
}

}  // namespace effects
