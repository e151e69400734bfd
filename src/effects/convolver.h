// Convolution of a stereo stream with a recorded impulse response, partitioned in the
// frequency domain (convolution_segment.h).
//
// The input is cut into blocks of B = 1024 frames. The first 16 partitions of the response
// (B frames each) are convolved on the audio thread as each input block completes; the rest
// is cut into runs of larger partitions that a worker thread convolves (convolver_tail.h), so
// that a long response costs little more per frame than a short one. The wet signal is heard
// one block late: the block computed when an input block is complete is played while the next
// one fills, with the worker's share of it added.
//
// Threads. Everything that allocates or plans (loading an impulse response, preparing for a
// stream) runs on the UI thread and builds a complete new working state aside, then publishes
// it through one atomic pointer. process() runs on the audio thread: it takes up a published
// state at the start of a call, so every block it computes uses one state's spectra, and it
// never allocates, locks or waits. A new response crossfades from the one playing (the old
// state keeps running until the new one is heard in full); a new stream starts afresh. A
// state no longer published is freed on the UI thread or the worker once neither the audio
// thread nor the worker can still be using it (pass counters, odd while a call or a worker
// pass runs). process() may be called by one thread at a time.
#pragma once

#include "effects/fftw_buffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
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
    static constexpr int kHeadPartitions = 16;
    static constexpr int kLargestPartition = 256 * kBlock;

    Convolver();
    ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // UI thread. Transforms `ir` and starts using it: while a stream plays, the sound in the
    // old room crossfades into the new one. An empty response unloads.
    void setImpulseResponse(const ImpulseResponse& ir);
    // UI thread. Starts afresh (no history, no crossfade) for a stream at `sampleRate`. The
    // response is used as loaded whatever the stream's rate.
    void prepare(int sampleRate);
    // UI thread (the worker does it too). Frees the states nobody uses any more.
    void collectRetired();

    bool loaded() const { return spectra_ != nullptr; }
    int partitions() const;  // blocks of B frames in the loaded response
    int streamRate() const { return streamRate_; }

    // Audio thread. Interleaved buffer, in place; only two-channel buffers are touched.
    // `mixPercent` 0 .. 100 is the wet share (0 leaves the samples exactly as they were),
    // `gainDb` the wet signal's gain. Without a response the sound passes unchanged.
    void process(float* buffer, int frames, int channels, float mixPercent, float gainDb);

    // The thread that calls process(), between calls, never while playing in real time:
    // waits until the worker has taken every block handed to it, so that rendering faster
    // than real time gives the same output as playing.
    void waitForWorker();
    // Output blocks whose worker share was not ready in time (it is left out).
    std::uint64_t lateBlocks() const { return late_.load(); }

private:
    struct Spectra;
    struct State;
    struct Retired {
        State* state;
        std::uint64_t pass;        // passes_ when it stopped being published
        bool unused = false;       // seen out of live_ and fading_ ...
        std::uint64_t workerPass;  // ... while workerPasses_ had this value
    };
    static constexpr int kChunk = 256;  // frames mixed per step

    void publish(State* next);
    bool adopt();
    void wakeWorker();
    void runWorker();

    std::shared_ptr<const Spectra> spectra_;  // UI thread's view of what is loaded
    int streamRate_ = 44100;

    std::atomic<State*> published_{nullptr};  // written by the UI thread
    std::atomic<State*> live_{nullptr};       // written by the audio thread
    std::atomic<State*> fading_{nullptr};     // the one crossfading out, audio thread
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::uint64_t> workerPasses_{0};
    std::atomic<std::uint64_t> late_{0};
    std::array<std::array<float, kChunk>, 4> wet_{};  // live L, R, fading L, R

    std::mutex retiredLock_;  // UI thread and worker, never the audio thread
    std::vector<Retired> retired_;

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> wake_{0};     // bumped to wake the worker
    std::atomic<std::uint32_t> drained_{0};  // bumped after each worker pass
};

}  // namespace effects
