// A Source produces interleaved 32-bit float frames at its own rate and channel count. Sources
// are pulled by one thread at a time (the owning channel's pipeline lock serialises them).
#pragma once

#include "audio/audio.h"

#include <atomic>
#include <cstdint>

namespace audio::detail {

class Source {
public:
    virtual ~Source() = default;

    virtual int rate() const = 0;
    virtual int channels() const = 0;

    // Writes up to `frames` frames; returns how many, 0 when nothing is available yet (a
    // network stream waiting for data), -1 at the end.
    virtual int read(float* out, int frames) = 0;

    // Length in frames, -1 when unknown (a live stream).
    virtual std::int64_t lengthFrames() const { return -1; }
    // Media position, in frames of this source's rate, of the next frame read() returns.
    virtual double position() const = 0;
    // Moves to `frame`; false with the error set when the source cannot.
    virtual bool seek(std::int64_t frame) = 0;

    virtual void describe(ChannelInfo& info) const = 0;
    virtual TagBlock tags(TagType) const { return {}; }
    virtual float bitrateKbps() const { return 0.0f; }
    virtual bool variableBitrate() const { return false; }
    // A network stream that has been read to its end.
    virtual bool downloadComplete() const { return false; }

    // Source-specific attributes (the tempo ones); false when not handled here.
    virtual bool setAttribute(Attrib, float) { return false; }
    virtual bool getAttribute(Attrib, float&) const { return false; }

    // The stream is freed, from any thread, without waiting for a read() under way: from now
    // on a read() calls nothing outside the layer (a user procedure, another stream).
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    std::atomic<bool> closed_{false};
};

}  // namespace audio::detail
