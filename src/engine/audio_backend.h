// The audio layer as a playback backend: the output stream of the current tempo processor, in
// the engine's stream handles. Opening and tearing down stay with media_open; this plays,
// pauses, seeks and watches the end of what that opened.
#pragma once

#include "engine/playback_backend.h"

namespace engine {

class AudioBackend final : public PlaybackBackend {
public:
    bool loaded() const override;
    bool positioned() const override;
    bool playing() const override;
    bool play() override;
    bool pause() override;
    void stop() override;
    double position() const override;
    double length() const override;
    SeekOutcome seek(double seconds) override;
    bool dropIfLost() override;
    void setVolume(float volume, bool muted) override;
    void watchEnd(std::function<void()> onEnd) override;
};

// The one audio backend.
AudioBackend& audioBackend();

}  // namespace engine
