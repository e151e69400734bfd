// The effect chain on the output stream: the reverb of the chosen kind, echo, the three-band
// EQ with its preamp, the compressor, stereo width, center cancel, convolution reverb, 3D
// audio and, last, the volume stage.
//
// Each effect is a DSP procedure on the audio layer's thread that reads its parameters from
// effectValues() at the start of every buffer, so a value stored by setEffectValue is heard
// from the next buffer on. The processors are built here, on the UI thread, with every buffer
// (and FFT plan) they need.
//
// The flags and the reverb kind live in the settings record (storage::settings()): DSP flags in
// dspEffects, the kind in effects.reverbAlgorithm, the legacy-volume choice in advanced.
// Everything here runs on the UI thread.
#pragma once

#include "audio/audio.h"

namespace effects {

// The places of the chain, in chain order.
enum class ChainSlot {
    kReverb,
    kEcho,
    kEq,  // preamp and the three bands
    kCompressor,
    kStereoWidth,
    kCenterCancel,
    kConvolution,
    kSpatial,
    kVolume,
};

// Audio layer priority of the volume stage: below every other effect (priority 0), so it runs
// last.
constexpr int kVolumeStagePriority = -2000000000;

// Adds every enabled effect that is not attached yet to `output`, in chain order. Nothing for
// 0. A different stream than the one the chain was built on starts a fresh chain. The engine
// calls this on every output stream it opens: the stream the chain is on is the one that plays,
// and the changes below reach it without asking anyone above.
void applyEffectChain(audio::Handle output);
// Removes every effect of the chain from the stream it was added to, and forgets them and the
// stream. Call before the stream is stopped or freed. `output` is not needed (the chain knows
// its stream); the engine passes it for the reader.
void removeEffectChain(audio::Handle output = 0);

// Stores DSP effect flag `index` (1-7). While a stream plays, switching an effect on adds it
// (after the effects already there) and switching it off removes just its part of the chain.
// Either way the effect fades in or out over a few milliseconds; one switched off stays
// attached until it has faded out, and the next change of the chain removes it.
// Index 0 (reverb) follows the reverb kind and is changed through setReverbAlgorithm.
void setEffectEnabled(int index, bool enabled);
bool effectEnabled(int index);  // index 0: a reverb kind is chosen

// 0 off, 1 Freeverb, 2 DX8, 3 I3DL2; other values are ignored. The running reverb fades out
// and, while a stream plays, the new kind is added and fades in.
void setReverbAlgorithm(int algorithm);
int reverbAlgorithm();

// The legacy-volume choice: the stream's volume attribute carries the volume instead of the
// volume stage. Switching it off while playing sets the attribute back to 1 and adds the stage.
void setLegacyVolume(bool on);
// The player's volume and mute state for the volume stage; the engine calls this whenever
// either changes.
void volumeStateChanged(float volume, bool muted);

// The processing procedure of one chain slot for a stream at `sampleRate`, reading its
// parameters from effectValues() at every buffer. The reverb slot uses the current kind
// (nothing for 0); the 3D audio slot renders once spatialRenderer() has been started. Used by applyEffectChain; tests and benchmarks run them on plain buffers.
audio::DspProc makeSlotProc(ChainSlot slot, int sampleRate);

}  // namespace effects
