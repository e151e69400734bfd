#include "audio/disposal_thread.h"

#include "audio/thread_end.h"

namespace audio::detail {

void DisposalThread::start() {
    std::lock_guard<std::mutex> g(lock_);
    if (running_) return;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void DisposalThread::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_) return;
        running_ = false;
    }
    wake_.notify_all();
    endThread(thread_);
}

void DisposalThread::post(std::function<void()> destroy) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (running_) {
            queue_.push_back(std::move(destroy));
            wake_.notify_one();
            return;
        }
    }
    // Not running, or stopping: what the thread's last destructions let go of goes here too.
    destroy();
}

void DisposalThread::run() {
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
        wake_.wait(g, [this] { return !running_ || !queue_.empty(); });
        // Once stopped nothing more is queued: what is queued is finished before the end.
        if (queue_.empty()) return;
        std::function<void()> destroy = std::move(queue_.front());
        queue_.pop_front();
        g.unlock();
        destroy();
        g.lock();
    }
}

}  // namespace audio::detail
