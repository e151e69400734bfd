#include "audio/output_device.h"

#include "audio/mixer.h"
#include "platform/logger.h"

#include <SDL.h>

#include <chrono>

namespace audio::detail {
namespace {

// Frames per device callback: about 23 ms at 44.1 kHz.
constexpr int kCallbackFrames = 1024;

void SDLCALL deviceCallback(void*, Uint8* stream, int length) {
    mixer::mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

// SDL's audio subsystem starts on the first need (the device list or init()) and stops at
// free(). SDL would install SIGINT/SIGTERM handlers of its own that only queue an event nobody
// reads, swallowing the signals the program closes on: a library layer leaves the process's
// signals to the program.
bool ensureSdlAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    logger::logFormat("AUDIO", "SDL audio unavailable: %s", SDL_GetError());
    return false;
}

}  // namespace

bool OutputDevice::describe(int device, DeviceInfo& info) {
    if (device == 0) {
        info.name = "No sound";
        info.flags = kDeviceEnabled;
        return true;
    }
    if (device < 1 || !ensureSdlAudio()) return false;
    const int count = SDL_GetNumAudioDevices(0);
    if (device > count) return false;
    const char* name = SDL_GetAudioDeviceName(device - 1, 0);
    info.name = name ? name : "";
    info.flags = kDeviceEnabled;
    char* defaultName = nullptr;
    SDL_AudioSpec defaultFormat;
    if (SDL_GetDefaultAudioInfo(&defaultName, &defaultFormat, 0) == 0 && defaultName) {
        if (info.name == defaultName) info.flags |= kDeviceDefault;
        SDL_free(defaultName);
    } else if (device == 1) {
        info.flags |= kDeviceDefault;
    }
    return true;
}

bool OutputDevice::open(int device, int rate, int& error) {
    close();
    if (device == 0) {
        silentRunning_ = true;
        silent_ = std::thread([this, rate] { runSilent(rate); });
        return true;
    }
    if (!ensureSdlAudio()) {
        error = kErrDriver;
        return false;
    }
    std::string name;
    if (device > 0) {
        if (device > SDL_GetNumAudioDevices(0)) {
            error = kErrDevice;
            return false;
        }
        const char* n = SDL_GetAudioDeviceName(device - 1, 0);
        name = n ? n : "";
    }
    SDL_AudioSpec want {};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = deviceCallback;
    SDL_AudioSpec have {};
    sdlDevice_ = SDL_OpenAudioDevice(device > 0 ? name.c_str() : nullptr, 0, &want, &have, 0);
    if (sdlDevice_ == 0) {
        logger::logFormat("AUDIO", "Couldn't open audio device: %s", SDL_GetError());
        error = kErrStart;
        return false;
    }
    SDL_PauseAudioDevice(sdlDevice_, 0);
    return true;
}

void OutputDevice::close() {
    if (sdlDevice_) {
        SDL_CloseAudioDevice(sdlDevice_);
        sdlDevice_ = 0;
    }
    // SDL picks its driver when its audio starts: a later init() may find another one.
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (silent_.joinable()) {
        silentRunning_ = false;
        silent_.join();
    }
}

void OutputDevice::runSilent(int rate) {
    std::vector<float> scratch(static_cast<std::size_t>(kCallbackFrames) * 2);
    auto last = std::chrono::steady_clock::now();
    double owed = 0.0;
    while (silentRunning_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        owed += std::chrono::duration<double>(now - last).count() * rate;
        last = now;
        while (owed >= 1.0) {
            const int n = static_cast<int>(std::min<double>(owed, kCallbackFrames));
            mixer::mix(scratch.data(), n);
            owed -= n;
        }
    }
}

}  // namespace audio::detail
