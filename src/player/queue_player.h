// Playing the queue: the engine plays what it is given, and this decides what that is. Which
// entry opens (with the silent retries of a queue that holds several), Play with nothing
// loaded, Next, Previous, moves by tracks, the seek keys whose unit may be tracks, and the
// output device switch that reopens the current entry. UI thread only.
#pragma once

#include "engine/seek_units.h"
#include "platform/wiring_hook.h"

namespace player {

// Opens entry `index` of the queue and makes it current. When it fails and the queue holds
// two or more entries, the following entries are tried silently, ten attempts at most.
void playItem(int index, bool startPlaying);

// Play: what is loaded plays (from the start when it already did); with nothing loaded, the
// current entry opens, or the first one when there is no current entry.
void playCommand();
void previousItem();
void nextItem(bool startPlaying);
void seekByTracks(int n);
// The seek keys: by the chosen unit (a time, chapters, or tracks when the queue holds two or
// more entries).
void seekBackward();
void seekForward();
void cycleSeekUnit(int dir);
// The availability inputs of the seek units right now.
engine::SeekAvailability seekAvailability();

// Reopens the output on another device; the current entry, when something is loaded, opens
// again there at the same position. False when the device did not open.
bool switchOutputDevice(int number);
// The device menu's choice: switches, saves the settings and says the result.
void selectOutputDevice(int number);

// What the player asks of the layers above it. The shell installs these at start; calling one
// left unset is a wiring fault (platform/wiring_hook.h).
struct PlayerHooks {
    wiring::Hook<void()> saveResumePosition {"saveResumePosition"};  // of the current entry
    wiring::Hook<void()> announceTrack {"announceTrack"};  // the track-change announcement
};
PlayerHooks& hooks();

}  // namespace player
