#include "effects/effect_table.h"

#include <array>

namespace effects {

namespace {

constexpr std::array<EffectParam, kEffectCount> kTable = {{
    {"Volume", "%", 0, 4, 0.02f, 1, kGroupStream},
    {"Pitch", " semitones", -12, 12, 1, 0, kGroupStream},
    {"Tempo", "%", -75, 200, 5, 0, kGroupStream},
    {"Rate", "x", 0.25f, 4, 0.01f, 1, kGroupStream},
    {"Reverb Mix", "%", 0, 100, 5, 30, kDspReverb},
    {"Reverb Room", "%", 0, 100, 5, 50, kDspReverb},
    {"Reverb Damp", "%", 0, 100, 5, 50, kDspReverb},
    {"DX8 Reverb Time", "ms", 1, 3000, 100, 1000, kDspReverb},
    {"DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, kDspReverb},
    {"DX8 Reverb Mix", "dB", -96, 0, 3, -10, kDspReverb},
    {"I3DL2 Room", "mB", -10000, 0, 500, -1000, kDspReverb},
    {"I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, kDspReverb},
    {"I3DL2 Diffusion", "%", 0, 100, 5, 100, kDspReverb},
    {"I3DL2 Density", "%", 0, 100, 5, 100, kDspReverb},
    {"Echo Delay", "ms", 10, 2000, 50, 300, kDspEcho},
    {"Echo Feedback", "%", 0, 90, 5, 40, kDspEcho},
    {"Echo Mix", "%", 0, 100, 5, 30, kDspEcho},
    {"EQ Preamp", "dB", -15, 0, 1, 0, kDspEq},
    {"EQ Bass", "dB", -15, 15, 1, 0, kDspEq},
    {"EQ Mid", "dB", -15, 15, 1, 0, kDspEq},
    {"EQ Treble", "dB", -15, 15, 1, 0, kDspEq},
    {"Comp Threshold", "dB", -60, 0, 3, -20, kDspCompressor},
    {"Comp Ratio", ":1", 1, 20, 1, 4, kDspCompressor},
    {"Comp Attack", "ms", 0.01f, 500, 10, 20, kDspCompressor},
    {"Comp Release", "ms", 10, 2000, 50, 200, kDspCompressor},
    {"Comp Gain", "dB", -20, 20, 1, 0, kDspCompressor},
    {"Stereo Width", "%", 0, 200, 10, 100, kDspStereoWidth},
    {"Center Cancel", "%", -100, 100, 10, 0, kDspCenterCancel},
    {"Conv Mix", "%", 0, 100, 5, 50, kDspConvolution},
    {"Conv Gain", "dB", -20, 20, 1, 0, kDspConvolution},
    {"3D Blend", "%", 0, 100, 5, 100, kDspSpatial},
    {"3D Width", " deg", 15, 90, 5, 45, kDspSpatial},
    {"3D Rotation", " deg", -180, 180, 5, 0, kDspSpatial},
    {"3D Mode", "", 0, 1, 1, 0, kDspSpatial},
    {"3D Rear Speaker", "", 0, 1, 1, 1, kDspSpatial},
    {"3D Listener X", "", -50, 50, 1, 0, kDspSpatial},
    {"3D Listener Y", "", -50, 50, 1, 0, kDspSpatial},
    {"3D Listener Z", "", -50, 50, 1, 0, kDspSpatial},
}};

}  // namespace

const EffectParam& effectParam(int id) { return kTable.at(static_cast<std::size_t>(id)); }

bool isValidEffectId(int id) { return id >= 0 && id < kEffectCount; }

int reverbAlgorithmOf(int id) {
    if (id >= kIdReverbMix && id <= kIdReverbDamp) return kReverbFreeverb;
    if (id >= kIdDx8ReverbTime && id <= kIdDx8ReverbMix) return kReverbDx8;
    if (id >= kIdI3dl2Room && id <= kIdI3dl2Density) return kReverbI3dl2;
    return kReverbOff;
}

}  // namespace effects
