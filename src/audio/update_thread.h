// The layer's update thread: every update period (or at once when kicked) it tops up the
// playback buffer of each playing stream (decode, tempo, rate, DSP, volume, encoders) and
// fires end syncs once a stream has been heard to its end.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace audio::detail {

class UpdateThread {
public:
    UpdateThread() = default;
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;
    ~UpdateThread() { stop(); }

    void start(int deviceRate);
    void stop();
    void kick();  // refill now (a stream started or was moved)

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool kicked_ = false;
    int rate_ = 44100;
    std::thread thread_;
};

}  // namespace audio::detail
