// Attributes, information, tags and pulling decoded data.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"

namespace audio {

using namespace detail;

// The channel's own result is returned as it is. Only channelOrFail's failure sets an error code
// here.
bool channelSetAttribute(Handle stream, Attrib attrib, float value) {
    auto c = channelOrFail(stream);
    return c && c->setAttribute(attrib, value);
}

bool channelGetAttribute(Handle stream, Attrib attrib, float& value) {
    auto c = channelOrFail(stream);
    return c && c->getAttribute(attrib, value);
}

bool channelGetInfo(Handle stream, ChannelInfo& info) {
    auto c = channelOrFail(stream);
    if (!c) return false;
    c->describe(info);
    return ok(true);
}

// The block is returned even when absent: the caller then gets one with present false, and the
// error is kErrNotAvail.
TagBlock channelGetTags(Handle stream, TagType type) {
    auto c = channelOrFail(stream);
    if (!c) return {};
    TagBlock block = c->tags(type);
    return block.present ? ok(block) : fail(kErrNotAvail, block);
}

// Only decode-only channels can be pulled, and a frame count of 0 is allowed. A negative count
// from pull means the stream has ended and gives kErrEnded; otherwise the number of frames pulled
// is returned.
int channelGetData(Handle stream, float* buffer, int frames) {
    auto c = channelOrFail(stream);
    if (!c) return -1;
    if (!c->decodeOnly() || !buffer || frames < 0) return fail(kErrIllParam, -1);
    const int n = c->pull(buffer, frames);
    return n < 0 ? fail(kErrEnded, -1) : ok(n);
}

}  // namespace audio
