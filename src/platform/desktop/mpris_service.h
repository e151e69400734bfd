// The player as the desktop's media controls see it: org.mpris.MediaPlayer2 on the session bus.
// Its methods post the player's commands to the main window; its properties come from a
// snapshot of the player that the shell provides, and refresh() signals what changed.
// UI thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace hotkeys {

struct MediaPlayerState {
    enum class Status { kStopped, kPlaying, kPaused };
    Status status = Status::kStopped;
    bool hasTrack = false;   // something is loaded
    std::string title;       // the tag title, else the file or stream name
    std::string artist;
    std::string album;
    std::string url;         // the queue entry (a path or a URL)
    double length = 0.0;     // seconds, 0 = unknown
    double position = 0.0;   // seconds
    double rate = 1.0;       // playback speed (tempo and rate together)
    double volume = 1.0;     // factor
};

class MprisObject;

class MprisService {
public:
    MprisService();
    ~MprisService();

    // Registers the object and takes "org.mpris.MediaPlayer2.vireon" (with ".instance<pid>"
    // when another program has it). False, logged, when there is no session bus or no name
    // could be had.
    bool start(std::function<MediaPlayerState()> source);
    // Gives up the name and the object.
    void stop();
    bool running() const { return !serviceName_.isEmpty(); }
    QString serviceName() const { return serviceName_; }

    // Signals PropertiesChanged for what differs from the last snapshot, and Seeked when the
    // position jumped.
    void refresh();

private:
    std::unique_ptr<MprisObject> object_;
    QString serviceName_;
};

}  // namespace hotkeys
