// The texts of the three status-bar parts and of the window caption, built from a snapshot of
// the playback state so they can be checked without a window.
#pragma once

#include <string>

namespace shell {

enum class PlayState { kNone, kPlaying, kPaused, kStopped };

struct StatusInputs {
    bool connecting = false;    // an open waits for a server
    bool hasStream = false;     // something is loaded (audio output or video)
    bool video = false;         // the video engine plays it
    bool videoShown = false;    // its picture is in the window
    double position = 0.0;
    double duration = 0.0;      // 0 = unknown
    PlayState state = PlayState::kNone;
    int bitrateKbps = 0;
    bool vbr = false;
    bool recording = false;
    float volume = 1.0f;        // factor
};

struct StatusTexts {
    std::string time;
    std::string volume;
    std::string state;
};

StatusTexts buildStatusTexts(const StatusInputs& in);

struct TitleInputs {
    bool showTitleInWindow = true;
    bool video = false;
    std::string videoTitle;   // the video engine's media title
    bool hasCurrentItem = false;
    std::string currentItem;  // queue entry's location
    std::string currentItemTitle;  // the entry's display title, "" when it has none
    std::string tagTitle;     // the title reader's text for the current item
    bool tagTitleMissing = true;  // the reader reports no title (or nothing playing)
    std::string connectingTo;     // the URL an open waits for, or empty
};

std::string buildWindowTitle(const TitleInputs& in);

}  // namespace shell
