// The libmpv player as a playback backend: transport reaches a playing video through it, the
// same way it reaches the audio chain.
#pragma once

#include "engine/playback_backend.h"

namespace video {

class VideoBackend final : public engine::PlaybackBackend {
public:
    bool loaded() const override;
    bool positioned() const override;
    bool playing() const override;
    bool play() override;
    bool pause() override;
    // Stopping a video unloads it and hides the picture; Play opens the item again.
    void stop() override;
    double position() const override;
    double length() const override;
    engine::SeekOutcome seek(double seconds) override;
    bool dropIfLost() override { return false; }
    void setVolume(float volume, bool muted) override;
    void watchEnd(std::function<void()> onEnd) override;
};

VideoBackend& videoBackend();

}  // namespace video
