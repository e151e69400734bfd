// What the track-information keys, the Tag window, the caption and the track announcement know
// about the current item, gathered from the engine.
#pragma once

#include "engine/track_info/track_info.h"

#include <string>

namespace shell {

trackinfo::TrackFacts currentTrackFacts();

// The title reader's text for the current item, and whether it reports that there is none.
struct TitleText {
    std::string text;
    bool missing = true;
};
TitleText currentTitle();

// Said when a new item starts: its title (with the artist), else its file name.
void announceTrack();

// Commands 260-269 and 214 speak a field; 270-279 show it in the Tag window.
void speakTrackInfo(int command);
void showTrackInfo(int command);

}  // namespace shell
