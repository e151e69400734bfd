// The set of playback buffers the device mixes. The device thread reads it without locks;
// detaching waits until no mix that might still use the buffer is running.
#pragma once

namespace audio::detail {

struct Playback;

namespace mixer {

bool attach(Playback* playback);  // false when every slot is taken
void detach(Playback* playback);
// Device thread: writes `frames` stereo frames, the sum of every playing buffer.
void mix(float* out, int frames);

}  // namespace mixer
}  // namespace audio::detail
