#include "audio/mixer.h"

#include "audio/channel.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace audio::detail::mixer {
namespace {

constexpr int kSlots = 256;
std::atomic<Playback*> slots[kSlots];
// Odd while a mix runs; detach() waits for it to move on. The slot and epoch accesses are
// sequentially consistent: detach() stores a slot then reads the epoch while mix() bumps the
// epoch then reads the slots, and only a total order guarantees that one of them sees the
// other (else a mix could read a slot already cleared by a detach that did not wait).
std::atomic<unsigned long long> epoch{0};

std::atomic<unsigned long long> underruns{0};

// A playing buffer gave fewer frames than the device asked for.
void noteShortfall(Playback& p) {
    const std::uint64_t at = p.ring.readIndex();
    // Played to its end, or nothing played yet since it started or was moved: no underrun.
    if (at >= p.endIndex.load() || at == p.ring.flushIndex()) return;
    // Still the same stall as last time.
    if (p.dryAt.exchange(at) == at) return;
    underruns.fetch_add(1, std::memory_order_relaxed);
}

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
    const unsigned long long seen = epoch.load();
    if (seen & 1)
        while (epoch.load() == seen) std::this_thread::yield();
}

void mix(float* out, int frames) {
    epoch.fetch_add(1);
    std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    for (auto& slot : slots) {
        Playback* p = slot.load();
        if (!p || !p->playing.load(std::memory_order_acquire)) continue;
        if (p->ring.mixInto(out, static_cast<std::size_t>(frames)) < static_cast<std::size_t>(frames)) noteShortfall(*p);
    }
    epoch.fetch_add(1, std::memory_order_acq_rel);
}

unsigned long long takeUnderruns() { return underruns.exchange(0); }

}  // namespace audio::detail::mixer
