// The keyboard walk over the effect parameters: "[" and "]" select among the parameters that
// are active now, Up and Down change the selected one, Backspace resets it, Ctrl+Home and
// Ctrl+End send it to its ends, and Ctrl with a digit switches effects in and out. Every
// change goes through setEffectValue, which stores the value and applies it at once, and is
// announced. It sits above the engine as the queue's player does: the values that reach what
// plays (volume, pitch, tempo, rate) go through the engine, the DSP values through the effect
// chain's store, and the announcements through the speech queue. Everything here runs on the
// UI thread.
//
// Flags and settings come from the settings record (storage::settings()): the stream-effect
// flags and RateStepMode in effects, AllowAmplify and VolumeStep in playback, the Effect
// speech switch in speech, the stored pitch, tempo and rate in playback.
#pragma once

#include <string>
#include <vector>

namespace effects {

// The parameters in the walk, in id order: a stream effect when its flag is set, the rows of
// the chosen reverb kind, and the rows of every other DSP effect that is switched on.
std::vector<int> activeEffects();

// The selected parameter (0, Volume, at start; not saved).
int currentEffectId();
void resetEffectSelection();

// Commands 230-236.
void selectEffect(int dir);   // -1 "[", +1 "]"
void adjustEffect(int dir);   // +1 Up, -1 Down
void resetEffect();           // Backspace
void effectToMinimum();       // Ctrl+Home
void effectToMaximum();       // Ctrl+End
// Commands 240-252.
void toggleStreamEffect(int n);  // 0 Volume, 1 Pitch, 2 Tempo, 3 Rate
void toggleDspEffect(int n);     // 1 Echo ... 7 3D Audio
void cycleReverbAlgorithm();

// The single entry that stores and applies a value: clamped to the parameter's range (Volume
// up to 4 with AllowAmplify, else 1), stored in effectValues() and in the settings record, then
// applied (volume, pitch, tempo and rate to the playing stream; the DSP values are read by the
// running effects at their next buffer).
void setEffectValue(int id, float value);
float effectMinimum(int id);
float effectMaximum(int id);

// The spoken form of a parameter's value ("Reverb Mix 35%").
std::string effectAnnouncement(int id, float value);

// Window creation, after the effect half of the settings is loaded: every parameter back to
// its default, then the stored values applied through setEffectValue (Volume, Pitch, Tempo
// and Rate only mirrored, as nothing plays yet) and the legacy-volume choice taken over.
void applyEffectSettings();

}  // namespace effects
