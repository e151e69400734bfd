#include "audio/mixer.h"

#include "audio/channel.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace audio::detail::mixer {
namespace {

constexpr int kSlots = 256;
std::atomic<Playback*> slots[kSlots];
// Odd while a mix runs; detach() waits for it to move on.
std::atomic<unsigned long long> epoch{0};

}  // namespace

bool attach(Playback* playback) {
    for (auto& slot : slots) {
        Playback* expected = nullptr;
        if (slot.compare_exchange_strong(expected, playback)) return true;
    }
    return false;
}

void detach(Playback* playback) {
    for (auto& slot : slots) {
        Playback* expected = playback;
        slot.compare_exchange_strong(expected, nullptr);
    }
    const unsigned long long seen = epoch.load(std::memory_order_acquire);
    if (seen & 1)
        while (epoch.load(std::memory_order_acquire) == seen) std::this_thread::yield();
}

void mix(float* out, int frames) {
    epoch.fetch_add(1, std::memory_order_acq_rel);
    std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    for (auto& slot : slots) {
        Playback* p = slot.load(std::memory_order_acquire);
        if (p && p->playing.load(std::memory_order_acquire)) p->ring.mixInto(out, static_cast<std::size_t>(frames));
    }
    epoch.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace audio::detail::mixer
