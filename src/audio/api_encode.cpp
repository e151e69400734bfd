// Recording what a stream plays.
#include "audio/audio.h"
#include "audio/encoder.h"
#include "audio/error_state.h"
#include "audio/layer.h"

namespace audio {

using namespace detail;

namespace {

struct Attached {
    std::shared_ptr<Encoder> encoder;
    Handle channel;
};

}  // namespace

Handle encodeStart(Handle stream, const std::string& path, const EncoderOptions& options) {
    auto c = channelOrFail(stream);
    if (!c) return 0;
    if (!c->hasPlayback()) return fail(kErrIllParam, Handle{0});
    Layer& l = layer();
    int error = kOk;
    auto encoder = Encoder::start(path, options, l.rate, c->channels(), error);
    if (!encoder) return fail(error, Handle{0});
    const Handle h = l.newHandle();
    {
        std::lock_guard<std::mutex> g(l.lock);
        l.encoders[h] = encoder;
        l.encoderChannels[h] = stream;
    }
    c->addEncoder(encoder);
    return ok(h);
}

bool encodeStop(Handle handle) {
    Layer& l = layer();
    std::shared_ptr<Encoder> encoder;
    Handle stream = 0;
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.encoders.find(handle);
        if (it == l.encoders.end()) return fail(kErrHandle, false);
        encoder = it->second;
        stream = l.encoderChannels[handle];
        l.encoders.erase(it);
        l.encoderChannels.erase(handle);
    }
    if (auto c = l.find(stream)) c->removeEncoder(encoder.get());
    encoder->finish();
    return ok(true);
}

bool encodeIsActive(Handle handle) {
    Layer& l = layer();
    std::shared_ptr<Encoder> encoder;
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.encoders.find(handle);
        if (it == l.encoders.end()) return fail(kErrHandle, false);
        encoder = it->second;
    }
    return ok(encoder->active());
}

}  // namespace audio
