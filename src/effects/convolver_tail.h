// The later, larger partitions of an impulse response, convolved on a worker thread.
//
// The audio thread hands every completed input block (one block of the head's size) to the
// worker through a mailbox, and takes the tail's share of each output block back through
// another. The worker feeds each run of partitions its own larger blocks, adds every result
// into an output accumulator at the run's offset and posts each output block once every run
// has added to it. The layout leaves the worker at least 13 blocks (about 0.3 s at 44.1 kHz)
// between the input it needs and the block that is due. When a block is due and the worker
// has not even started on it (it was not given the processor in time, as when the audio
// layer fills a whole playback buffer at once), the audio thread computes it itself; when the
// worker is at work, the block is left out rather than waited for. Input that was lost (the
// worker a whole mailbox behind) restarts the tail from the next block it gets.
#pragma once

#include "effects/block_mailbox.h"
#include "effects/convolution_segment.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace effects {

static_assert(std::atomic<std::int64_t>::is_always_lock_free);

class ConvolverTail {
public:
    // UI thread. `runs` are the response's runs after the head; each must outlive the tail.
    ConvolverTail(const std::vector<const SegmentSpectra*>& runs, int block);
    ConvolverTail(const ConvolverTail&) = delete;
    ConvolverTail& operator=(const ConvolverTail&) = delete;

    // Audio thread. Hands over input block `index` (blocks count from the start of this
    // state); true when a run's block is now complete and the worker should be woken.
    bool push(std::int64_t index, const float* left, const float* right);
    // Audio thread. Adds the tail's share of output block `index` (the output frames from
    // index x block on), computing it here if need be (see above); false when it is missing.
    bool addOutput(std::int64_t index, float* left, float* right);

    // Worker thread (and the audio thread for a late block). Takes every input block handed
    // over so far and posts what they complete; false, doing nothing, when the other thread
    // is at it.
    bool drain();

    // Any thread: the worker has taken every block handed over.
    bool caughtUp() const { return taken_.load() >= pushed_.load(); }

private:
    struct Run {
        const SegmentSpectra& spectra;
        SegmentConvolver convolver;
        FftwFloats staging[2];  // the run's input block as it fills
        explicit Run(const SegmentSpectra& s);
    };

    void feed(std::int64_t index, const float* left, const float* right);
    void restart();

    const int block_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::int64_t firstOutput_;  // the first output block the tail adds to
    int wakeEvery_;             // input blocks per block of the smallest run
    BlockMailbox inbox_, outbox_;
    std::atomic<std::int64_t> pushed_{0}, taken_{0};
    std::atomic<bool> draining_{false};  // owns what follows while true

    std::int64_t next_ = 0;     // the input block taken next
    std::int64_t posted_;       // the output block posted next
    bool lost_ = false;
    int accumulatorBlocks_;
    FftwFloats accumulator_[2], result_[2], in_[2];
};

}  // namespace effects
