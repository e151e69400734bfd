// Recording what a stream plays.
#include "audio/audio.h"
#include "audio/channel.h"
#include "audio/encoder.h"
#include "audio/error_state.h"
#include "audio/layer.h"

#include <fcntl.h>
#include <unistd.h>

namespace audio {

using namespace detail;

// Takes the descriptor over: it is closed here when the stream is missing or has no playback, and
// otherwise goes to Encoder::start. A missing stream returns 0 without a new error code, while an
// existing stream without playback fails with kErrIllParam.
Handle encodeStartFd(Handle stream, int fd, const EncoderOptions& options) {
    auto c = channelOrFail(stream);
    if (!c || !c->hasPlayback()) {
        ::close(fd);
        return c ? fail(kErrIllParam, Handle{0}) : Handle{0};
    }
    Layer& l = layer();
    int error = kOk;
    // The encoder runs at the layer's output rate with the channel's channel count, and on failure
    // error carries the reason that fail reports.
    auto encoder = Encoder::start(fd, options, l.rate, c->channels(), error);
    if (!encoder) return fail(error, Handle{0});
    const Handle h = l.newHandle();
    Handle tap = 0;
    // When a tap priority is given, the encoder's tap runs as a DSP on the stream, and its handle
    // is kept so that encodeStop can remove it.
    if (options.tapPriority) {
        tap = channelSetDsp(stream, encoder->tapProc(), *options.tapPriority);
        if (tap == 0) return fail(kErrIllParam, Handle{0});
    }
    {
        // The three maps share the encoder's handle as key and are filled under one lock, so
        // encodeStop finds all three entries together.
        std::lock_guard<std::mutex> g(l.lock);
        l.encoders[h] = encoder;
        l.encoderChannels[h] = stream;
        l.encoderTaps[h] = tap;
    }
    c->addEncoder(encoder);
    return ok(h);
}

Handle encodeStart(Handle stream, const std::string& path, const EncoderOptions& options) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(kErrFileOpen, Handle{0});
    return encodeStartFd(stream, fd, options);
}

// The entries leave the maps under the lock, and the held shared_ptr keeps the encoder alive for
// the channel work and finish, which run outside the lock. If the stream is already gone, only
// finish is called.
bool encodeStop(Handle handle) {
    Layer& l = layer();
    std::shared_ptr<Encoder> encoder;
    Handle stream = 0;
    Handle tap = 0;
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.encoders.find(handle);
        if (it == l.encoders.end()) return fail(kErrHandle, false);
        encoder = it->second;
        stream = l.encoderChannels[handle];
        tap = l.encoderTaps[handle];
        l.encoders.erase(it);
        l.encoderChannels.erase(handle);
        l.encoderTaps.erase(handle);
    }
    if (auto c = l.find(stream)) {
        if (tap != 0) c->removeDsp(tap);
        c->removeEncoder(encoder.get());
    }
    encoder->finish();
    return ok(true);
}

// The encoder is copied out under the lock so that active() is asked without holding it.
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
