// The transport commands: play, pause, stop, previous, next, seeking by the chosen unit,
// jump to a time, volume, mute, repeat, shuffle and the spoken times. UI thread only.
#pragma once

#include "engine/seek_units.h"

#include <string>

namespace engine {

void playCommand();
void pauseCommand();
void playPauseCommand();
void stopPlayback();
void previousItem();
void nextItem(bool startPlaying);

void seekBackward();
void seekForward();
void seekBy(double deltaSeconds);
void seekTo(double seconds);
void seekByTracks(int n);
void nextChapter();
void previousChapter();
// Jump to Time: parses the typed text and seeks; unparsable or negative text does nothing.
void jumpToTimeText(const std::string& text);

void setVolume(float v);
void volumeUp();
void volumeDown();
void toggleMute();
// Sets the mute state without saying so (a scheduled recording mutes what it records).
void setMuted(bool muted);
void cycleRepeat();
void toggleShuffle();
void cycleSeekUnit(int dir);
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
// The availability inputs of the seek units right now.
SeekAvailability seekAvailability();
// The volume actually applied by the final volume stage: 0 when muted.
float effectiveVolume();

}  // namespace engine
