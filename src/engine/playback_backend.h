// What transport asks of whatever plays the loaded item. The audio layer's output through the
// current tempo processor is one implementation (audio_backend.h); another kind of player
// (video) is another, made current when an item of its kind is opened. Transport reaches
// playback only through the current backend. UI thread only, except the end handler.
#pragma once

#include <functional>

namespace engine {

enum class SeekOutcome {
    kDone,
    kNotReachedYet,  // the place lies past what has been downloaded so far
    kRefused,        // the item cannot go there (a live stream, a failed seek)
};

class PlaybackBackend {
public:
    virtual ~PlaybackBackend() = default;

    // An item is loaded: playing, paused or stopped.
    virtual bool loaded() const = 0;
    // Positions can be read and set: an item is loaded and ready to be moved in.
    virtual bool positioned() const = 0;
    virtual bool playing() const = 0;

    // Starts or resumes the loaded item where it stands; false when it cannot.
    virtual bool play() = 0;
    // False when the item could not be paused (lost() then tells whether it is gone).
    virtual bool pause() = 0;
    // Stops, keeping the item loaded.
    virtual void stop() = 0;

    // Seconds of the item's own time; 0 when unknown or not positioned.
    virtual double position() const = 0;
    virtual double length() const = 0;
    virtual SeekOutcome seek(double seconds) = 0;

    // True when the loaded item vanished underneath (its player freed it): the backend has then
    // forgotten it, so that the next Play opens the item again.
    virtual bool dropIfLost() = 0;

    // The volume the user chose and the mute state, for a backend that applies them itself
    // (the audio chain's own volume stage is set apart from this).
    virtual void setVolume(float volume, bool muted) = 0;

    // `onEnd` is called, from any thread, when the loaded item plays to its end. A new call
    // replaces the handler; an empty one stops the watch (before the item is released).
    virtual void watchEnd(std::function<void()> onEnd) = 0;
};

// The backend transport drives now: the one attached last, the audio backend at first.
PlaybackBackend& backend();

// Makes `b` current and has it report the end of its item to the main window (the
// stream-ended message, whose handler moves on to the next item).
void attachBackend(PlaybackBackend& b);

}  // namespace engine
