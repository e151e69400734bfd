// A recording of what a channel plays, encoded by FFmpeg (PCM WAV, MP3, Ogg Vorbis, FLAC) on a
// writer thread of its own: feeding only copies the samples into a queue.
#pragma once

#include "audio/audio.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio::detail {

class EncoderSink;

class Encoder {
public:
    // Opens the file and the encoder for `channels` channels at `rate`; null with `error` set.
    static std::shared_ptr<Encoder> start(const std::string& path, const EncoderOptions& options,
                                          int rate, int channels, int& error);
    ~Encoder();

    // Called on the update thread with what the channel plays.
    void feed(const float* samples, int frames);
    // Takes nothing more: the writer encodes what is queued, completes the file and ends,
    // without anyone waiting for it.
    void stop();
    // stop(), then waits until the file is complete and the writer has ended; idempotent.
    void finish();
    bool active() const;

private:
    Encoder() = default;
    void run();

    std::unique_ptr<EncoderSink> sink_;
    int channels_ = 2;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<float>> queue_;
    std::size_t queuedFrames_ = 0;
    std::size_t maxFrames_ = 0;
    bool overflowLogged_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::mutex joinLock_;  // writer_: finish() may be called from two threads
    std::thread writer_;
};

}  // namespace audio::detail
