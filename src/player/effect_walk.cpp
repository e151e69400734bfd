/*
 * Runs the effect walk over one file-level selection. activeEffects lists the parameters whose
 * effect is on, and the select commands move among them. The change commands first make the
 * selection valid, refuse tempo and rate on live streams, then compute a value and hand it to
 * setEffectValue. setEffectValue clamps the value, stores it in effectValues() and the settings
 * record, and sends volume, pitch, tempo and rate to the engine. Changes are announced only when
 * the Effect speech switch is on; toggles are always spoken.
 */
#include "player/effect_walk.h"

#include "effects/dsp_chain.h"
#include "effects/effect_table.h"
#include "effects/effect_values.h"
#include "engine/stream_effects.h"
#include "engine/transport.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "storage/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace effects {

namespace {

constexpr float kSemitone = 1.0594631f;  // twelfth root of two

constexpr const char* kStreamEffectName[kStreamEffectCount] = {"Volume", "Pitch", "Tempo", "Rate"};
constexpr const char* kDspEffectName[kDspEffectCount] = {"Reverb",       "Echo",          "EQ",          "Compressor",
                                                         "Stereo Width", "Center Cancel", "Convolution", "3D Audio"};
constexpr const char* kReverbName[4] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};

// The selected parameter id, shared by every walk command. It may name a parameter no longer in
// the walk until the next ensureSelection.
int selected = kIdVolume;

void say(std::string_view text) { speech::speak(text, true); }

bool inWalk(int id) {
    const auto& s = storage::settings();
    const EffectParam& p = effectParam(id);
    // A stream parameter's id is used directly as its stream-flag index.
    if (p.group == kGroupStream) return s.effects.streamEnabled(id);
    // Reverb rows join only when a reverb kind is chosen (0 is Off) and the row belongs to that
    // kind.
    if (p.group == kDspReverb) {
        const int algorithm = reverbAlgorithm();
        return algorithm > 0 && reverbAlgorithmOf(id) == algorithm;
    }
    // Every other row follows the enabled flag of its group.
    return effectEnabled(p.group);
}

// Step 1 of every change: the selection made valid. False when nothing is in the walk.
bool ensureSelection() {
    const std::vector<int> list = activeEffects();
    if (list.empty()) return false;
    // When the selected parameter has left the walk (its effect was switched off), the first
    // active one takes its place.
    if (std::find(list.begin(), list.end(), selected) == list.end()) selected = list.front();
    return true;
}

bool refusedWhileLive() {
    // Only tempo and rate are refused; volume, pitch and DSP values still change on a live stream.
    if ((selected == kIdTempo || selected == kIdRate) && engine::playingLive()) {
        say(i18n::tr("Not available for live streams"));
        return true;
    }
    return false;
}

void announce(int id) {
    if (!storage::settings().speech.effect) return;
    say(effectAnnouncement(id, effectValues().get(id)));
}

void change(float value) {
    setEffectValue(selected, value);
    announce(selected);
}

template <typename... A>
std::string format(const char* fmt, A... args) {
    char text[160];
    // snprintf cuts output longer than 159 characters.
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// A value with up to `decimals` digits after the point and no trailing zeros ("0.5", "1.49").
std::string trimmed(float value, int decimals) {
    std::string text = format("%.*f", decimals, static_cast<double>(value));
    // Zeros are stripped only after a point, so "100" stays whole. Example: 1.490 gives "1.49",
    // and -0.0001 with 3 decimals prints "-0.000", strips to "-0" and becomes "0".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

std::vector<int> activeEffects() {
    std::vector<int> list;
    for (int id = 0; id < kEffectCount; ++id)
        if (inWalk(id)) list.push_back(id);
    return list;
}

int currentEffectId() { return selected; }

void resetEffectSelection() { selected = kIdVolume; }

float effectMinimum(int id) { return effectParam(id).min; }

float effectMaximum(int id) {
    if (id == kIdVolume) return storage::settings().playback.allowAmplify ? 4.0f : 1.0f;
    return effectParam(id).max;
}

void selectEffect(int dir) {
    const std::vector<int> list = activeEffects();
    if (list.empty()) {
        say(i18n::tr("No parameters available"));
        return;
    }
    const auto at = std::find(list.begin(), list.end(), selected);
    if (at == list.end()) {
        // A selection outside the walk jumps to the first parameter, whatever the direction.
        selected = list.front();
    } else {
        // There is no wrap-around. With list {0, 5, 9} and 9 selected, "]" gives index 3, which is
        // clamped to 2, so 9 is announced again.
        const long index = std::clamp<long>((at - list.begin()) + dir, 0, static_cast<long>(list.size()) - 1);
        selected = list[static_cast<std::size_t>(index)];
    }
    announce(selected);
}

void adjustEffect(int dir) {
    if (!ensureSelection() || refusedWhileLive()) return;
    const EffectParam& p = effectParam(selected);
    const float current = effectValues().get(selected);
    const auto& s = storage::settings();
    float value;
    // Volume moves by VolumeStep from the settings instead of by the parameter's step.
    if (selected == kIdVolume) value = current + static_cast<float>(dir) * s.playback.volumeStep;
    else if (selected == kIdRate && s.effects.rateStepMode == 1) value = dir > 0 ? current * kSemitone : current / kSemitone;
    else value = current + static_cast<float>(dir) * p.step;

    const float min = effectMinimum(selected);
    const float max = effectMaximum(selected);
    if (selected == kId3dRotation) {
        // Rotation wraps by a full turn instead of stopping at an end.
        if (value > max) value -= 360.0f;
        if (value < min) value += 360.0f;
    } else if (selected == kId3dMode || selected == kId3dRearSpeaker) {
        // A switch cycles. For a range 0 to 1 with step 1 the period is 2, so 1 + 1 becomes 0 and
        // 0 - 1 becomes 1.
        const float period = max - min + p.step;
        if (value > max) value -= period;
        if (value < min) value += period;
    } else {
        value = std::clamp(value, min, max);
    }
    change(value);
}

void resetEffect() {
    if (!ensureSelection() || refusedWhileLive()) return;
    change(effectParam(selected).def);
}

void effectToMinimum() {
    if (!ensureSelection() || refusedWhileLive()) return;
    change(effectMinimum(selected));
}

void effectToMaximum() {
    if (!ensureSelection() || refusedWhileLive()) return;
    change(effectMaximum(selected));
}

void toggleStreamEffect(int n) {
    // Out-of-range indexes are ignored. Only the settings flag flips, which changes what
    // activeEffects includes.
    if (n < 0 || n >= kStreamEffectCount) return;
    bool& flag = storage::settings().effects.streamEnabled(n);
    flag = !flag;
    say(std::string(kStreamEffectName[n]) + (flag ? " enabled" : " disabled"));
}

void toggleDspEffect(int n) {
    // Reverb (index 0) is excluded here; cycleReverbAlgorithm switches it.
    if (n <= kDspReverb || n >= kDspEffectCount) return;
    setEffectEnabled(n, !effectEnabled(n));
    // Read back: 3D audio that cannot start has switched itself off again.
    say(std::string(kDspEffectName[n]) + (effectEnabled(n) ? " enabled" : " disabled"));
}

void cycleReverbAlgorithm() {
    // Cycles 0 Off, 1 Freeverb, 2 DX8, 3 I3DL2, then back to Off.
    const int next = (reverbAlgorithm() + 1) % 4;
    setReverbAlgorithm(next);
    say(std::string("Reverb: ") + kReverbName[next]);
}

void setEffectValue(int id, float value) {
    if (!isValidEffectId(id)) return;
    // NaN becomes the default before clamping, since std::clamp would pass NaN through unchanged.
    if (std::isnan(value)) value = effectParam(id).def;
    value = std::clamp(value, effectMinimum(id), effectMaximum(id));
    effectValues().set(id, value);
    auto& s = storage::settings();
    // Volume, pitch, tempo and rate also go to what plays; the engine knows what that is.
    switch (id) {
        case kIdVolume:
            engine::setVolumeSilently(value);
            break;
        case kIdPitch:
            s.playback.pitch = value;
            engine::setPlayingPitch(value);
            break;
        case kIdTempo:
            s.playback.tempo = value;
            engine::setPlayingTempo(value);
            break;
        case kIdRate:
            s.playback.rate = value;
            engine::setPlayingRate(value);
            break;
        default:
            // The running effects read the store at their next buffer (3D Mode and 3D Rear
            // Speaker included: the renderer switches its layout there).
            s.dspParams.byId(id) = value;
            break;
    }
}

std::string effectAnnouncement(int id, float value) {
    const EffectParam& p = effectParam(id);
    const double v = value;
    switch (id) {
        case kIdVolume:
            // Volume is spoken as a percentage of 1: 0.5 gives 50, followed by the unit.
            return format("%s %d%s", p.name, static_cast<int>(std::lround(v * 100.0)), p.unit);
        case kIdPitch:
        case kIdEqBass:
        case kIdEqMid:
        case kIdEqTreble:
            // The %+ format always shows a sign: 3 is spoken as "+3" and 0 as "+0".
            return format("%s %+.0f%s", p.name, v, p.unit);
        case kIdRate:
            return format("%s %.2f%s", p.name, v, p.unit);
        case kId3dMode:
            // Values from 0.5 up count as the second choice, so any stored value reads as one of
            // the two.
            return std::string("3D Mode: ") + (value >= 0.5f ? "5.1 Surround" : "Binaural");
        case kId3dRearSpeaker:
            return std::string("3D Rear Speaker: ") + (value >= 0.5f ? "On" : "Off");
        // Whole numbers would read every HF ratio as 0 or 1 and several decay times alike.
        case kIdDx8HfRatio:
            return std::string(p.name) + " " + trimmed(value, 3) + p.unit;
        case kIdI3dl2Decay:
            return std::string(p.name) + " " + trimmed(value, 2) + p.unit;
        default:
            return format("%s %.0f%s", p.name, v, p.unit);
    }
}

void applyEffectSettings() {
    const auto& s = storage::settings();
    EffectValues& values = effectValues();
    // Defaults come first; the stored values below then override them.
    values.resetToDefaults();
    values.setLegacyVolume(s.advanced.legacyVolume);
    // The stream effects (ids 0-3) are only mirrored: nothing plays yet.
    const float stored[kStreamEffectCount] = {s.playback.volume, s.playback.pitch, s.playback.tempo, s.playback.rate};
    // Stream values are clamped and stored directly, bypassing setEffectValue, so the engine is
    // not called.
    for (int id = kIdVolume; id <= kIdRate; ++id)
        values.set(id, std::clamp(stored[id], effectMinimum(id), effectMaximum(id)));
    // DSP values go through setEffectValue, so each one is NaN-checked, clamped and written back
    // to the settings record.
    for (int id = storage::Settings::DspParams::kFirstId; id <= storage::Settings::DspParams::kLastId; ++id)
        setEffectValue(id, s.dspParams.byId(id));
    // The walk starts again at Volume.
    resetEffectSelection();
}

}  // namespace effects
