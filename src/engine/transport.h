// The transport commands on what is loaded: play, pause, stop, seeking by time and by chapter,
// jump to a time, volume, mute, repeat, shuffle and the spoken times. What plays next comes
// from above (the queue's player). UI thread only.
#pragma once

#include <string>

namespace engine {

// Plays what is loaded (from the start when it is already playing); nothing when nothing is.
void playCommand();
void pauseCommand();
void playPauseCommand();
void stopPlayback();

void seekBy(double deltaSeconds);
void seekTo(double seconds);
void nextChapter();
void previousChapter();
// Jump to Time: parses the typed text and seeks; unparsable or negative text does nothing.
void jumpToTimeText(const std::string& text);

void setVolume(float v);
// The effect walk's Volume: `v` stored as it stands (the walk has clamped it) and applied, the
// status bar refreshed, nothing said.
void setVolumeSilently(float v);
void volumeUp();
void volumeDown();
void toggleMute();
// Sets the mute state without saying so (a scheduled recording mutes what it records).
void setMuted(bool muted);
void cycleRepeat();
void toggleShuffle();
void speakSeekUnit();
void speakElapsed();
void speakRemaining();
void speakTotal();

// Position of what plays in seconds (0 when nothing does).
double currentPosition();
// Length of what plays in seconds (0 when unknown).
double currentLength();
bool isPlaying();
// Something is loaded and paused (not stopped).
bool isPaused();
// The volume actually applied by the final volume stage: 0 when muted.
float effectiveVolume();

}  // namespace engine
