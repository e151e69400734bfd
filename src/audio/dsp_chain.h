// The DSP procedures of one channel, run in priority order (higher first) on its float data.
// Guarded by the owning channel's pipeline lock.
#pragma once

#include "audio/audio.h"

#include <vector>

namespace audio::detail {

class DspChain {
public:
    void add(Handle handle, DspProc proc, int priority);
    bool remove(Handle handle);
    bool empty() const { return entries_.empty(); }
    void run(float* buffer, int frames, int channels) const;

private:
    struct Entry {
        Handle handle;
        int priority;
        DspProc proc;
    };
    std::vector<Entry> entries_;
};

}  // namespace audio::detail
