// The layer's process-wide state: the handle tables, the output device and the layer's threads.
//
// Every thread of the layer belongs to this one object and lives between init() and free(),
// which start and stop them in one order: init() opens the output (its silent-device thread),
// starts the sync thread, the disposal thread, then the update thread; free() stops the update
// thread (no refill, no encoder feed after it), releases the streams and the encoders, stops
// the disposal thread once it has destroyed them (URL readers and encoder writers joined,
// files complete), closes the output, and stops the sync thread last (a sync procedure may
// still be running until then). A process that exits without free() (a library's exit() on a
// lost display, a test) gets free() from an exit handler that init() registers, and the object
// itself is never destroyed, so no destructor can find a thread still running.
#pragma once

#include "audio/channel.h"
#include "audio/disposal_thread.h"
#include "audio/output_device.h"
#include "audio/sync_dispatcher.h"
#include "audio/update_thread.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace audio::detail {

class Encoder;

struct Layer {
    std::mutex lock;  // the tables below and the init state
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels;
    std::unordered_map<Handle, std::shared_ptr<Encoder>> encoders;
    std::unordered_map<Handle, Handle> encoderChannels;  // encoder -> the stream it records
    std::unordered_map<Handle, Handle> encoderTaps;      // encoder -> its DSP entry, 0 = none
    std::unordered_map<Handle, std::string> fonts;  // MIDI sound fonts by handle
    Handle defaultFont = 0;
    bool initialised = false;
    int device = -1;
    int rate = 44100;
    OutputDevice output;
    SyncDispatcher sync;
    DisposalThread disposal;
    UpdateThread updater;

    Handle newHandle();
    std::shared_ptr<Channel> find(Handle handle);
    // Adds the channel to the table (and to the mixer when it plays); 0 on failure.
    Handle adopt(std::shared_ptr<Channel> channel);
    // Removes and releases the channel (and the source a tempo stream owns).
    bool release(Handle handle);
    std::vector<std::shared_ptr<Channel>> playingChannels();
};

Layer& layer();

// The deleter of the layer's shared streams and encoders: whichever thread lets go of one
// last, it is destroyed on the disposal thread.
struct Dispose {
    template <typename T>
    void operator()(T* object) const {
        layer().disposal.post([object] { delete object; });
    }
};

// Looks a channel up, setting kErrInit / kErrHandle when that fails.
std::shared_ptr<Channel> channelOrFail(Handle handle);

}  // namespace audio::detail
