// Ending one of the audio layer's own threads once its loop has been told to stop.
#pragma once

#include <thread>

namespace audio::detail {

// Joins `thread`, or detaches it when this is that very thread: exit() called there (by a
// library inside a refill, a destructor or a sync procedure) runs the layer's exit handler on
// it, and a thread cannot wait for itself. Does nothing to a thread that never started.
inline void endThread(std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
    else thread.join();
}

}  // namespace audio::detail
