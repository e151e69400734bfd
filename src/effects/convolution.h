// The convolution reverb of the effect chain: the one process-wide convolver, its impulse
// response (the ConvolutionIR setting) and the chain's procedure, which runs it with the
// "Conv Mix" and "Conv Gain" parameters read at every buffer.
#pragma once

#include "audio/audio.h"
#include "effects/convolver.h"

#include <string>

namespace effects {

Convolver& convolver();

// UI thread. Decodes `path` and makes it the impulse response; on any failure (missing or
// unreadable file, over 100 MiB decoded, no frames, NaN or infinite samples) the previous one
// stays and false is returned. Needs the audio layer to be initialised.
bool loadImpulseResponse(const std::string& path);
// The ConvolutionIR setting, loaded at start (nothing when it is empty).
void loadConvolutionSetting();

// UI thread. Prepares the convolver for a stream at `sampleRate` and returns the procedure
// that runs it (passing the sound through while no response is loaded).
audio::DspProc makeConvolutionProc(int sampleRate);

}  // namespace effects
