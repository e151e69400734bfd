// Recording what the player plays: R starts and stops it, the scheduler does the same. The
// samples are taken just before the volume stage, so the volume and mute do not change the
// file. The file ends with the output stream it records; the recording flag stays set until
// the next stop, which then says so.
#pragma once

#include <cstdint>

namespace recording {

bool isRecording();
// Stops when recording, else starts on the current output stream.
void toggleRecording();
// When recording: stops and says so.
void stopRecording();
// The writer of recording `generation` could not write any more (a full disk): that
// recording stops and says so. Posted by the writer thread (kMsgRecordingFailed).
void onWriteFailed(std::intptr_t generation);

}  // namespace recording
