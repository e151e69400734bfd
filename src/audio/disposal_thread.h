// The thread that destroys the layer's streams and encoders. Their destructors join threads
// (a URL reader, an encoder writer) and close files and decoders, which may take a while: the
// last owner, whichever thread it is (the update thread after a refill, the control thread in
// streamFree), only hands the object over, and the object is destroyed here, in the order
// handed over. Started by init() and stopped by free() (see Layer); while it is not running,
// an object is destroyed at once by the thread that lets go of it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace audio::detail {

class DisposalThread {
public:
    DisposalThread() = default;
    DisposalThread(const DisposalThread&) = delete;
    DisposalThread& operator=(const DisposalThread&) = delete;
    ~DisposalThread() { stop(); }

    void start();
    // Destroys everything handed over so far, then ends the thread.
    void stop();
    // Runs `destroy` on the thread (at once on this one when the thread is not running).
    void post(std::function<void()> destroy);

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace audio::detail
