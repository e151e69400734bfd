// Play, pause, stop, positions and lengths.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"

#include <cmath>

namespace audio {

using namespace detail;

namespace {

// Byte counts use 4 bytes per sample per channel, so one stereo frame is 8 bytes.
std::int64_t bytesPerFrame(const Channel& c) { return 4LL * c.channels(); }

}  // namespace

bool channelPlay(Handle stream, bool restart) {
    auto c = channelOrFail(stream);
    return c && c->play(restart);
}

bool channelPause(Handle stream) {
    auto c = channelOrFail(stream);
    return c && c->pause();
}

bool channelStop(Handle stream) {
    auto c = channelOrFail(stream);
    return c && c->stop();
}

Active channelIsActive(Handle stream) {
    auto c = channelOrFail(stream);
    return c ? ok(c->active()) : Active::kStopped;
}

// A negative frame length means the length is unknown. Otherwise the frames are converted to
// bytes: 44100 stereo frames give 352800 bytes.
std::int64_t channelGetLength(Handle stream) {
    auto c = channelOrFail(stream);
    if (!c) return -1;
    if (c->lengthFrames() < 0) return fail(kErrNotAvail, std::int64_t{-1});
    return ok(c->lengthFrames() * bytesPerFrame(*c));
}

// The position is a fractional frame count, rounded to the nearest frame before it is turned into
// bytes.
std::int64_t channelGetPosition(Handle stream) {
    auto c = channelOrFail(stream);
    if (!c) return -1;
    return ok(static_cast<std::int64_t>(std::llround(c->position())) * bytesPerFrame(*c));
}

// The flags argument is ignored, and bytes are cut down to whole frames: 13 bytes on a stereo
// stream goes to frame 1. setPosition's result is returned without ok or fail.
bool channelSetPosition(Handle stream, std::int64_t bytes, std::uint32_t) {
    // Playing streams always drop their buffered audio on a move, so kPosFlush and a plain
    // move behave alike.
    auto c = channelOrFail(stream);
    if (!c) return false;
    if (bytes < 0) return fail(kErrPosition, false);
    return c->setPosition(bytes / bytesPerFrame(*c));
}

// Bytes are truncated to whole frames before dividing by the rate. At 44100 Hz stereo, 352803
// bytes gives 44100 frames, which is 1.0 s.
double channelBytes2Seconds(Handle stream, std::int64_t bytes) {
    auto c = channelOrFail(stream);
    if (!c) return -1.0;
    if (bytes < 0) return fail(kErrIllParam, -1.0);
    return ok(static_cast<double>(bytes / bytesPerFrame(*c)) / c->rate());
}

std::int64_t channelSeconds2Bytes(Handle stream, double seconds) {
    auto c = channelOrFail(stream);
    if (!c) return -1;
    // The negated test rejects NaN as well as negative values.
    if (!(seconds >= 0.0)) return fail(kErrIllParam, std::int64_t{-1});
    // Seconds are rounded to whole frames. At 44100 Hz stereo, 0.5 s gives 22050 frames, which is
    // 176400 bytes.
    return ok(static_cast<std::int64_t>(std::llround(seconds * c->rate())) * bytesPerFrame(*c));
}

}  // namespace audio
