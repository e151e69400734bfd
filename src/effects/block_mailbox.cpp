/*
 * Implements the slot ring. A side claims a slot's tag by compare-exchange to kBusy before it
 * touches the data, and releases the slot by storing the new tag, so neither side ever waits. The
 * atomics use the default sequentially consistent ordering.
 */
#include "effects/block_mailbox.h"

#include <algorithm>

namespace effects {

BlockMailbox::BlockMailbox(int slots, int frames)
    : slots_(slots),
      frames_(frames),
      tags_(new std::atomic<std::uint64_t>[static_cast<std::size_t>(slots)]()),
      data_(2 * static_cast<std::size_t>(slots) * static_cast<std::size_t>(frames), 0.0f) {}

float* BlockMailbox::slotData(std::int64_t index, int channel) {
    // Slot s keeps its left channel at 2s·frames and its right at (2s+1)·frames. With 4 slots of
    // 256 frames, block 6 goes to slot 2: left at 1024, right at 1280.
    const std::size_t slot = static_cast<std::size_t>(index % slots_);
    return data_.data() + (2 * slot + static_cast<std::size_t>(channel)) * static_cast<std::size_t>(frames_);
}

bool BlockMailbox::put(std::int64_t index, const float* left, const float* right) {
    std::atomic<std::uint64_t>& tag = tags_[static_cast<std::size_t>(index % slots_)];
    std::uint64_t seen = tag.load();
    // Only a slot the reader holds makes the write fail; an unread older block is simply
    // overwritten.
    if (seen == kBusy || !tag.compare_exchange_strong(seen, kBusy)) return false;
    std::copy(left, left + frames_, slotData(index, 0));
    std::copy(right, right + frames_, slotData(index, 1));
    // The tag stores index + 1, so block 0 reads as 1 and not as kEmpty.
    tag.store(static_cast<std::uint64_t>(index) + 1);
    return true;
}

BlockMailbox::Take BlockMailbox::take(std::int64_t index, float* left, float* right, bool add) {
    std::atomic<std::uint64_t>& tag = tags_[static_cast<std::size_t>(index % slots_)];
    std::uint64_t seen = tag.load();
    const std::uint64_t wanted = static_cast<std::uint64_t>(index) + 1;
    // A larger tag means a later block took the slot. With 4 slots, a reader wanting block 2 (tag
    // 3) that finds tag 7 (block 6) gets kOverwritten.
    if (seen != wanted) return seen != kBusy && seen != kEmpty && seen > wanted ? Take::kOverwritten : Take::kNotThere;
    // Failing here means the writer claimed the slot in between.
    if (!tag.compare_exchange_strong(seen, kBusy)) return Take::kNotThere;
    const float* l = slotData(index, 0);
    const float* r = slotData(index, 1);
    if (add) {
        for (int i = 0; i < frames_; ++i) {
            left[i] += l[i];
            right[i] += r[i];
        }
    } else {
        std::copy(l, l + frames_, left);
        std::copy(r, r + frames_, right);
    }
    // Freeing the slot lets the writer reuse it, and makes a second take of the same block report
    // kNotThere.
    tag.store(kEmpty);
    return Take::kTaken;
}

}  // namespace effects
