#include "audio/user_source.h"

#include <algorithm>

namespace audio::detail {

int UserSource::read(float* out, int frames) {
    // Checked before every call: a puller may read several times for one step of its own.
    if (ended_ || closed()) return -1;
    int n = proc_(out, frames);
    if (n < 0) {
        ended_ = true;
        return -1;
    }
    n = std::min(n, frames);
    produced_ += n;
    return n;
}

bool UserSource::seek(std::int64_t frame) {
    produced_ = frame;
    ended_ = false;
    return true;
}

void UserSource::describe(ChannelInfo& info) const {
    info.freq = rate_;
    info.channels = channels_;
    info.type = ChannelType::kUser;
    info.codec.clear();
    info.container.clear();
}

}  // namespace audio::detail
