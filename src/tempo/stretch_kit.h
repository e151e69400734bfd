// The Signalsmith Stretch kit's operations (configure, reset, transpose with a tonality limit,
// process n frames in and m out, latency) over Rubber Band's R3 engine in real-time mode.
//
// Rubber Band decides for itself how much output a block of input gives, and holds some of it
// back: after reset, about two start delays at speed 1, three at speed 0.5, five at 0.25. So
// process() retrieves everything into a ring and hands out exactly m frames from its front.
// Reset puts a cushion of silence into the ring, larger than the most Rubber Band holds back
// over the speeds the settings allow, and reports it as the latency: a caller that primes by
// handing out that many frames removes exactly the silence, after which the ring never runs
// dry and the output lines up with the first input frame.
#pragma once

#include "tempo/sample_fifo.h"

#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace tempo {

class StretchKit {
public:
    StretchKit();
    ~StretchKit();
    StretchKit(const StretchKit&) = delete;
    StretchKit& operator=(const StretchKit&) = delete;

    static constexpr int kMaxBlock = 1024;    // input frames per process()
    static constexpr int kMaxOutput = 10240;  // output frames per process() (speed 0.1)

    // Preset 0: the standard window; 1: the short window (less CPU). False when Rubber Band
    // refuses the format.
    bool configure(int rate, int channels, int preset);
    void release();

    // Forgets all audio; the ring then holds latency() frames of silence.
    void reset();
    // Pitch shift in semitones; a tonality limit (a fraction of the sample rate, 0 = automatic)
    // has no Rubber Band equivalent: any limit asks for formant preservation.
    void setTranspose(float semitones, float tonalityLimit);
    float tonalityLimit() const { return tonalityLimit_; }
    // Takes `n` (<= kMaxBlock) frames, one array per channel, and writes exactly `m`
    // (<= kMaxOutput) interleaved frames to `out`.
    void process(const float* const* in, int n, float* out, int m);
    // After the last input: hands out what is left, up to `maxFrames` interleaved frames a call;
    // 0 when all is out.
    int drain(float* out, int maxFrames);
    int latency() const { return cushion_; }
    // Output frames inside the kit (ring and stretcher) not yet handed out.
    int held() const { return draining_ ? static_cast<int>(ring_.size()) : cushion_; }

private:
    void retrieveAll();

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    int channels_ = 2;
    int cushion_ = 0;
    float tonalityLimit_ = 0.0f;
    SampleFifo ring_;
    std::vector<float> planar_;  // one retrieve, channel after channel
    std::vector<float*> planarPtr_;
    std::vector<float> silence_;
    std::vector<const float*> silencePtr_;
    std::vector<float> interleaved_;
    int toDrop_ = 0;  // the stretcher's start delay, still to come out and be dropped
    long long owed_ = 0;  // frames process() has asked for (and the cushion) not yet handed out
    bool draining_ = false;
};

}  // namespace tempo
