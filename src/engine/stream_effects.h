// Pitch, tempo and rate as the effect walk changes them while something plays: applied at once
// to the audio stream that plays (storing them is the walk's part). With nothing playing there
// is nothing to do; tempo and rate are never applied to a live internet stream. UI thread.
#pragma once

namespace engine {

// An output stream plays and it is a live internet stream (no tempo or rate changes).
bool playingLive();

void setPlayingPitch(float semitones);
void setPlayingTempo(float percent);
// The output's playback frequency becomes `rate` times the source's own rate.
void setPlayingRate(float rate);

}  // namespace engine
