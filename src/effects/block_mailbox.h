// Stereo blocks of a fixed size handed from one thread to another without locks and without
// waiting: a ring of slots, each tagged with the index of the block it holds. Block i goes to
// slot i mod slots. A side that finds a slot busy with the other side gives up instead of
// waiting, so when one side has fallen a whole ring behind a block is lost, and the tags say
// so. Made (and sized) on the UI thread; put and take neither allocate nor block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace effects {

// The audio thread uses a mailbox: its tags must never fall back on a hidden lock.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

class BlockMailbox {
public:
    BlockMailbox(int slots, int frames);
    BlockMailbox(const BlockMailbox&) = delete;
    BlockMailbox& operator=(const BlockMailbox&) = delete;

    // Writer. Stores block `index`; false when its slot was being read (the block is lost).
    bool put(std::int64_t index, const float* left, const float* right);

    enum class Take {
        kTaken,
        kNotThere,     // not written yet (or being written)
        kOverwritten,  // a later block took its slot before it was read
    };
    // Reader. Copies block `index` into `left` and `right`, or adds it to them with `add`.
    Take take(std::int64_t index, float* left, float* right, bool add);

private:
    static constexpr std::uint64_t kEmpty = 0;
    static constexpr std::uint64_t kBusy = ~std::uint64_t{0};

    float* slotData(std::int64_t index, int channel);

    int slots_;
    int frames_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> tags_;  // kEmpty, kBusy or index + 1
    std::vector<float> data_;
};

}  // namespace effects
