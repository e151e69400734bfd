// The layer's process-wide state: the handle tables, the output device, the update thread.
#pragma once

#include "audio/channel.h"
#include "audio/output_device.h"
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
    std::unordered_map<Handle, std::string> fonts;  // MIDI sound fonts by handle
    Handle defaultFont = 0;
    bool initialised = false;
    int device = -1;
    int rate = 44100;
    OutputDevice output;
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

// Looks a channel up, setting kErrInit / kErrHandle when that fails.
std::shared_ptr<Channel> channelOrFail(Handle handle);

}  // namespace audio::detail
