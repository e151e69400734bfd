// A stream whose frames come from the caller's procedure (called on the pulling thread).
#pragma once

#include "audio/source.h"

namespace audio::detail {

class UserSource : public Source {
public:
    UserSource(int rate, int channels, StreamProc proc)
        : rate_(rate), channels_(channels), proc_(std::move(proc)) {}

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int read(float* out, int frames) override;
    double position() const override { return static_cast<double>(produced_); }
    // Only restarts the count: what the procedure makes next is taken to begin at `frame`.
    bool seek(std::int64_t frame) override;
    void describe(ChannelInfo& info) const override;

private:
    int rate_, channels_;
    StreamProc proc_;
    std::int64_t produced_ = 0;
    bool ended_ = false;
};

}  // namespace audio::detail
