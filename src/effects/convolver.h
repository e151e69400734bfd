// Convolution of a stereo stream with a recorded impulse response (uniformly partitioned,
// overlap-add in the frequency domain).
//
// The input is cut into blocks of B = 1024 frames. Each block, zero-padded to N = 2048, is
// transformed once and kept in a ring of the last P input spectra; the impulse response is cut
// into P partitions of B samples, transformed the same way at load. Per block the wet spectrum
// is the sum over j of input spectrum (now - j) x partition j; its inverse transform gives B
// samples of output plus a tail of B samples added to the next block. The wet signal is heard
// one block late: the block computed when an input block is complete is played while the next
// one fills.
//
// Threads. Everything that allocates or plans (loading an impulse response, preparing for a
// stream) runs on the UI thread and builds a complete new working state aside, which is then
// published by swapping one atomic pointer. process() runs on the audio thread: it reads the
// pointer once per call, so every block it computes uses one state's spectra, and it never
// allocates. A replaced state is freed on the UI thread once no process() call that could have
// seen it is still running (a pass counter, odd while a call runs). process() may be called by
// one thread at a time.
#pragma once

#include "effects/fftw_buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace effects {

// A decoded impulse response: one array per ear (a mono file gives both the same samples).
struct ImpulseResponse {
    int rate = 44100;
    std::vector<float> left, right;
    int frames() const { return static_cast<int>(left.size()); }
};

class Convolver {
public:
    static constexpr int kBlock = 1024;
    static constexpr int kFft = 2 * kBlock;
    static constexpr int kBins = kFft / 2 + 1;

    Convolver();
    ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // UI thread. Transforms `ir` and starts using it with an empty history (the sound in the
    // old room is dropped). An empty response unloads.
    void setImpulseResponse(const ImpulseResponse& ir);
    // UI thread. Clears the history and output for a stream at `sampleRate`. The response is
    // used as loaded whatever the stream's rate.
    void prepare(int sampleRate);
    // UI thread. Frees the states the audio thread has left behind.
    void collectRetired();

    bool loaded() const { return spectra_ != nullptr; }
    int partitions() const;
    int streamRate() const { return streamRate_; }

    // Audio thread. Interleaved buffer, in place; only two-channel buffers are touched.
    // `mixPercent` 0 .. 100 is the wet share (0 leaves the samples exactly as they were),
    // `gainDb` the wet signal's gain. Without a response the sound passes unchanged.
    void process(float* buffer, int frames, int channels, float mixPercent, float gainDb);

private:
    struct Spectra;
    struct State;

    void publish(std::unique_ptr<State> next);
    static void runBlock(State& s);

    std::shared_ptr<const Spectra> spectra_;  // UI thread's view of what is loaded
    int streamRate_ = 44100;
    std::atomic<State*> state_{nullptr};
    std::atomic<std::uint64_t> passes_{0};
    std::vector<std::pair<State*, std::uint64_t>> retired_;  // with passes_ when replaced
};

}  // namespace effects
