// init / free and the device list.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"

#include <cstdlib>
#include <mutex>

namespace audio {

using namespace detail;

bool getDeviceInfo(int device, DeviceInfo& info) {
    if (!OutputDevice::describe(device, info)) return fail(kErrDevice, false);
    return ok(true);
}

bool init(int device, int rate) {
    Layer& l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.initialised) return fail(kErrAlready, false);
    if (device < -1) return fail(kErrDevice, false);
    if (rate < 8000 || rate > 384000) return fail(kErrIllParam, false);
    l.rate = rate;
    int error = kOk;
    if (!l.output.open(device, rate, error)) return fail(error, false);
    l.initialised = true;
    l.device = device;
    // A process that ends without free() still stops the threads, in free()'s order, before
    // the statics they use are destroyed (those were made before this handler was registered).
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit([] { audio::free(); }); });
    l.sync.start();
    l.disposal.start();
    l.updater.start(rate);
    return ok(true);
}

bool free() {
    Layer& l = layer();
    std::vector<Handle> handles;
    {
        // Not initialised from here on: nothing new is adopted while the threads stop.
        std::lock_guard<std::mutex> g(l.lock);
        if (!l.initialised) return ok(true);
        l.initialised = false;
        l.device = -1;
        for (const auto& [handle, channel] : l.channels) handles.push_back(handle);
    }
    l.updater.stop();
    for (Handle h : handles) l.release(h);
    std::unordered_map<Handle, std::shared_ptr<Encoder>> encoders;
    {
        std::lock_guard<std::mutex> g(l.lock);
        encoders.swap(l.encoders);
        l.encoderChannels.clear();
        l.encoderTaps.clear();
    }
    encoders.clear();
    l.disposal.stop();
    l.output.close();
    l.sync.stop();
    return ok(true);
}

int currentDevice() {
    Layer& l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    return l.initialised ? l.device : -1;
}

}  // namespace audio
