// Remembered positions: when the listener leaves a long file its position is stored, and when
// the file is opened again playback resumes there. "Long" is RememberPosMinutes (Playback
// section of the settings; 0 = off). Positions live in the database, keyed by the exact path or
// URL as played; without a database nothing is stored and nothing resumes.
#pragma once

#include <string>

namespace history {

// What the player knows about the item at the moment of the call.
struct StreamState {
    bool open = false;     // an audio stream is open and the tempo processor has it
    bool live = false;     // an endless internet stream
    double length = 0.0;   // seconds
    double position = 0.0; // seconds
};

// True when positions are remembered for this stream: the setting is on (above 0), a finite
// stream is open, and its length is at least the setting's minutes (equal counts).
bool remembersPosition(const StreamState& stream, int rememberPosMinutes);

// Called for the item being left (before another item opens, and at exit). Stores the current
// position whatever it is, the very start and end included.
void SaveResumePosition(const std::string& path, const StreamState& stream, int rememberPosMinutes);

// Called after a new stream is created and before it starts. The stored position when it lies
// inside the stream (above 0 and below the length), else 0 = start from the beginning.
double GetResumePosition(const std::string& path, const StreamState& stream, int rememberPosMinutes);

}  // namespace history
