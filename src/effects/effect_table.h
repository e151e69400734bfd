// The fixed table of every adjustable sound parameter: the four stream effects (volume,
// pitch, tempo, rate) and the parameters of the DSP effects. A parameter's id is its row.
#pragma once

namespace effects {

constexpr int kEffectCount = 38;

// Parameter ids with a role of their own in the code.
enum EffectId : int {
    kIdVolume = 0,
    kIdPitch = 1,
    kIdTempo = 2,
    kIdRate = 3,
    kIdReverbMix = 4,
    kIdReverbRoom = 5,
    kIdReverbDamp = 6,
    kIdDx8ReverbTime = 7,
    kIdDx8HfRatio = 8,
    kIdDx8ReverbMix = 9,
    kIdI3dl2Room = 10,
    kIdI3dl2Decay = 11,
    kIdI3dl2Diffusion = 12,
    kIdI3dl2Density = 13,
    kIdEchoDelay = 14,
    kIdEchoFeedback = 15,
    kIdEchoMix = 16,
    kIdEqPreamp = 17,
    kIdEqBass = 18,
    kIdEqMid = 19,
    kIdEqTreble = 20,
    kIdCompThreshold = 21,
    kIdCompRatio = 22,
    kIdCompAttack = 23,
    kIdCompRelease = 24,
    kIdCompGain = 25,
    kIdStereoWidth = 26,
    kIdCenterCancel = 27,
    kIdConvMix = 28,
    kIdConvGain = 29,
    kId3dBlend = 30,
    kId3dWidth = 31,
    kId3dRotation = 32,
    kId3dMode = 33,
    kId3dRearSpeaker = 34,
    kId3dListenerX = 35,
    kId3dListenerY = 36,
    kId3dListenerZ = 37,
};

// The DSP effects by number (their flag index and the group of their parameters).
enum DspEffect : int {
    kDspReverb = 0,
    kDspEcho = 1,
    kDspEq = 2,
    kDspCompressor = 3,
    kDspStereoWidth = 4,
    kDspCenterCancel = 5,
    kDspConvolution = 6,
    kDspSpatial = 7,
};
constexpr int kDspEffectCount = 8;
constexpr int kStreamEffectCount = 4;

// Reverb kinds (the ReverbAlgorithm setting).
enum ReverbAlgorithm : int { kReverbOff = 0, kReverbFreeverb = 1, kReverbDx8 = 2, kReverbI3dl2 = 3 };

constexpr int kGroupStream = -1;

struct EffectParam {
    const char* name;  // spoken
    const char* unit;  // spoken after the value; "" for none
    float min;
    float max;
    float step;
    float def;
    int group;         // kGroupStream or a DspEffect
};

// The row of `id` (0 .. kEffectCount - 1).
const EffectParam& effectParam(int id);
bool isValidEffectId(int id);

// The reverb kind a reverb row belongs to (1 Freeverb, 2 DX8, 3 I3DL2), 0 for other rows.
int reverbAlgorithmOf(int id);

}  // namespace effects
