// The set of playback buffers the device mixes. The device thread reads it without locks;
// detaching waits until no mix that might still use the buffer is running. The device thread
// also counts underruns, in an atomic that the update thread reads and logs.
#pragma once

namespace audio::detail {

struct Playback;

namespace mixer {

bool attach(Playback* playback);  // false when every slot is taken
void detach(Playback* playback);
// Device thread: writes `frames` stereo frames, the sum of every playing buffer.
void mix(float* out, int frames);
// Underruns since the last call: the times a playing buffer ran dry before its end, after
// having played since it was started or moved (a stall counts once, however long).
unsigned long long takeUnderruns();

}  // namespace mixer
}  // namespace audio::detail
