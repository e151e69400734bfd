// A recording of what a channel plays, encoded by FFmpeg (PCM WAV, MP3, Ogg Vorbis, FLAC) on a
// writer thread of its own. Feeding, on the update thread, only copies the samples into a
// ring allocated when the recording starts: no allocation, no file I/O and no waiting there.
// What does not fit (a stalled disk) is dropped and counted; the count is logged when the
// file is complete.
#pragma once

#include "audio/audio.h"
#include "audio/sample_ring.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace audio::detail {

class EncoderSink;

class Encoder {
public:
    // Starts the encoder on the open file `fd` (taken over, closed when the file is complete)
    // for `channels` channels at `rate`; null with `error` set (the file is closed then too).
    static std::shared_ptr<Encoder> start(int fd, const EncoderOptions& options, int rate, int channels,
                                          int& error);
    ~Encoder();

    // Called on the update thread with what the channel plays.
    void feed(const float* samples, int frames);
    // The DSP entry that feeds this encoder from inside a channel's chain. It holds the ring,
    // not the encoder, so the chain keeps neither the encoder nor its file past a stop, and
    // a call is the one copy into the ring.
    DspProc tapProc() const;
    // Takes nothing more: the writer encodes what is queued, completes the file and ends,
    // without anyone waiting for it.
    void stop();
    // stop(), then waits until the file is complete and the writer has ended; idempotent.
    void finish();
    bool active() const;
    // Fed by a DSP entry of the channel's chain rather than after the volume attribute.
    bool fedInChain() const { return fedInChain_; }

    // What the writer thread shares with this object.
    struct Shared;

private:
    Encoder() = default;

    std::shared_ptr<Shared> shared_;
    bool fedInChain_ = false;
};

}  // namespace audio::detail
