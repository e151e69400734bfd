// The device the mixer plays into: an SDL2 audio device (32-bit float stereo) or the no-sound
// device, a thread that consumes the mix in real time and discards it.
#pragma once

#include "audio/audio.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace audio::detail {

class OutputDevice {
public:
    ~OutputDevice() { close(); }
    // `device`: -1 default, 0 no sound, n = SDL's output device n-1. False with `error` set.
    bool open(int device, int rate, int& error);
    void close();

    // SDL's output devices (numbers from 1); false past the last.
    static bool describe(int device, DeviceInfo& info);

private:
    void runSilent(int rate);

    unsigned sdlDevice_ = 0;
    std::atomic<bool> silentRunning_{false};
    std::thread silent_;
};

}  // namespace audio::detail
