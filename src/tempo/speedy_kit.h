// The Sonic/Speedy kit: libsonic's time stretch plus our own nonlinear speed-up, behind the
// operations the Speedy processor calls. libsonic works in 16 bits inside and wraps rather than
// clips, so input is clamped to -1..1 on the way in.
//
// Nonlinear mode (only above speed 1): input goes to libsonic 10 ms at a time, and each hop gets
// its own speed from SpeechPace, between 1 and min(3 x speed, 6), scaled so that over the last
// second the hops average the asked speed, and corrected by how far the output has drifted from
// input / speed. libsonic applies a new speed only to the input it processes at later writes,
// which trail the newest input by about three hops; a hop's speed is therefore set three hops
// after it was written.
#pragma once

#include "tempo/speech_pace.h"

#include <vector>

struct sonicStreamStruct;

namespace tempo {

class SpeedyKit {
public:
    SpeedyKit() = default;
    SpeedyKit(const SpeedyKit&) = delete;
    SpeedyKit& operator=(const SpeedyKit&) = delete;
    ~SpeedyKit() { destroy(); }

    // Allocates everything for `rate` Hz and `channels` channels; false when libsonic or FFTW
    // cannot.
    bool create(int rate, int channels);
    void destroy();
    bool exists() const { return stream_ != nullptr; }
    // Forgets all audio (libsonic cannot: its stream is replaced) and keeps the FFT plan, so it
    // is safe off the thread that made the kit.
    bool restart();

    // Factor of the nonlinear effect: 1 full, 0 none (plain Sonic).
    void enableNonlinear(float factor);
    void setSpeed(float speed);
    void setPitch(float factor);
    // Clamps `frames` interleaved frames in place and passes them on.
    void write(float* frames, int count);
    int read(float* frames, int maxFrames);
    void flush();

private:
    void writeHop(float* frames);
    // Passes on, at the speed set last, the frames gathered towards a hop not yet complete.
    void writePartialHop();
    float hopSpeed(float weight);

    sonicStreamStruct* stream_ = nullptr;
    int rate_ = 44100, channels_ = 2;
    float speed_ = 1.0f;
    float nonlinear_ = 0.0f;

    SpeechPace pace_;
    std::vector<float> hop_, mono_;
    int hopFill_ = 0;
    static constexpr int kLag = 3;  // hops libsonic's processing trails its newest input
    float pending_[kLag + 1] = {};
    int hopsWritten_ = 0;
    double inFrames_ = 0.0, outFrames_ = 0.0;
};

}  // namespace tempo
