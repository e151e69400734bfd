#include "effects/convolver_tail.h"

#include <algorithm>

namespace effects {

namespace {

// Input blocks the worker may fall behind before it loses one (about 1.5 s at 44.1 kHz), and
// output blocks it may run ahead (it never needs more than 17).
constexpr int kInboxBlocks = 64;
constexpr int kOutboxBlocks = 32;

}  // namespace

ConvolverTail::Run::Run(const SegmentSpectra& s) : spectra(s), convolver(s) {
    for (FftwFloats& f : staging) f = fftwFloats(static_cast<std::size_t>(s.layout.size));
}

ConvolverTail::ConvolverTail(const std::vector<const SegmentSpectra*>& runs, int block)
    : block_(block),
      firstOutput_(runs.front()->layout.offset / block),
      wakeEvery_(runs.front()->layout.size / block),
      inbox_(kInboxBlocks, block),
      outbox_(kOutboxBlocks, block),
      posted_(firstOutput_) {
    int largest = 0, reach = 0;
    for (const SegmentSpectra* s : runs) {
        runs_.push_back(std::make_unique<Run>(*s));
        largest = std::max(largest, s->layout.size);
        // A block's result reaches offset + 2 x size frames past the block's start.
        reach = std::max(reach, s->layout.offset + 2 * s->layout.size);
    }
    accumulatorBlocks_ = reach / block + 1;
    for (int c = 0; c < 2; ++c) {
        accumulator_[c] = fftwFloats(static_cast<std::size_t>(accumulatorBlocks_) * static_cast<std::size_t>(block));
        result_[c] = fftwFloats(2 * static_cast<std::size_t>(largest));
        in_[c] = fftwFloats(static_cast<std::size_t>(block));
    }
}

bool ConvolverTail::push(std::int64_t index, const float* left, const float* right) {
    inbox_.put(index, left, right);
    pushed_.store(index + 1);
    return (index + 1) % wakeEvery_ == 0;
}

bool ConvolverTail::addOutput(std::int64_t index, float* left, float* right) {
    if (index < firstOutput_) return true;
    if (outbox_.take(index, left, right, true) == BlockMailbox::Take::kTaken) return true;
    // Input block `index` has just been handed over: a drain here completes output block
    // `index` and more.
    return drain() && outbox_.take(index, left, right, true) == BlockMailbox::Take::kTaken;
}

bool ConvolverTail::drain() {
    bool idle = false;
    if (!draining_.compare_exchange_strong(idle, true)) return false;
    for (;;) {
        float* in[2] = {in_[0].get(), in_[1].get()};
        const BlockMailbox::Take got = inbox_.take(next_, in[0], in[1], false);
        if (got != BlockMailbox::Take::kTaken) {
            // A block handed over but not in its slot was lost (its slot was busy or reused).
            if (got == BlockMailbox::Take::kNotThere && pushed_.load() <= next_) break;
            lost_ = true;
        } else {
            if (lost_) restart();
            lost_ = false;
            feed(next_, in[0], in[1]);
        }
        taken_.store(++next_);
    }
    draining_.store(false);
    return true;
}

void ConvolverTail::restart() {
    for (auto& run : runs_) {
        run->convolver.clear();
        for (FftwFloats& f : run->staging) std::fill(f.get(), f.get() + run->spectra.layout.size, 0.0f);
    }
    const std::size_t all = static_cast<std::size_t>(accumulatorBlocks_) * static_cast<std::size_t>(block_);
    for (FftwFloats& f : accumulator_) std::fill(f.get(), f.get() + all, 0.0f);
}

void ConvolverTail::feed(std::int64_t index, const float* left, const float* right) {
    const std::int64_t first = index * block_;  // the block's first frame
    const std::int64_t arrived = first + block_;
    std::int64_t complete = INT64_MAX;  // output frames below this are final
    for (auto& run : runs_) {
        const SegmentLayout& l = run->spectra.layout;
        const std::size_t at = static_cast<std::size_t>(first % l.size);
        std::copy(left, left + block_, run->staging[0].get() + at);
        std::copy(right, right + block_, run->staging[1].get() + at);
        if (arrived % l.size == 0) {
            const float* in[2] = {run->staging[0].get(), run->staging[1].get()};
            float* out[2] = {result_[0].get(), result_[1].get()};
            run->convolver.run(in, out);
            // The run's block started at arrived - size; its result starts offset frames later.
            const std::int64_t start = (arrived - l.size + l.offset) / block_;
            for (int q = 0; q < 2 * l.size / block_; ++q) {
                const std::size_t slot = static_cast<std::size_t>((start + q) % accumulatorBlocks_) * static_cast<std::size_t>(block_);
                for (int c = 0; c < 2; ++c) {
                    float* acc = accumulator_[c].get() + slot;
                    const float* r = out[c] + static_cast<std::size_t>(q) * static_cast<std::size_t>(block_);
                    for (int i = 0; i < block_; ++i) acc[i] += r[i];
                }
            }
        }
        // Every block of this run that has arrived whole has been added.
        complete = std::min(complete, arrived / l.size * l.size + l.offset);
    }
    for (; (posted_ + 1) * block_ <= complete; ++posted_) {
        const std::size_t slot = static_cast<std::size_t>(posted_ % accumulatorBlocks_) * static_cast<std::size_t>(block_);
        float* l = accumulator_[0].get() + slot;
        float* r = accumulator_[1].get() + slot;
        outbox_.put(posted_, l, r);
        std::fill(l, l + block_, 0.0f);
        std::fill(r, r + block_, 0.0f);
    }
}

}  // namespace effects
