#include "audio/dsp_chain.h"

#include <algorithm>

namespace audio::detail {

void DspChain::add(Handle handle, DspProc proc, int priority) {
    // After every entry of the same or a higher priority: equal priorities run in the order set.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.priority < priority; });
    entries_.insert(at, Entry{handle, priority, std::move(proc)});
}

bool DspChain::remove(Handle handle) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.handle == handle; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

void DspChain::run(float* buffer, int frames, int channels) const {
    for (const Entry& e : entries_) e.proc(buffer, frames, channels);
}

}  // namespace audio::detail
