// SoundTouch over a decoding channel: tempo (percent), pitch (semitones) and rate (the tempo
// frequency), with SoundTouch's tuning options. Positions stay in the source's frames: the
// position is the source frame that the next output frame was made from.
#pragma once

#include "audio/source.h"

#include <SoundTouch.h>

#include <atomic>
#include <memory>
#include <vector>

namespace audio::detail {

class Channel;

class TempoSource : public Source {
public:
    explicit TempoSource(std::shared_ptr<Channel> upstream);

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int read(float* out, int frames) override;
    std::int64_t lengthFrames() const override;
    double position() const override { return position_; }
    bool seek(std::int64_t frame) override;
    void describe(ChannelInfo& info) const override;

    // Thread-safe: values are stored and applied by the reading thread.
    bool setAttribute(Attrib attrib, float value) override;
    bool getAttribute(Attrib attrib, float& value) const override;

private:
    bool neutral() const;
    void applySettings();
    int readStretched(float* out, int frames);

    std::shared_ptr<Channel> upstream_;
    int rate_, channels_;
    soundtouch::SoundTouch touch_;
    std::vector<float> input_;

    // Settings, stored by any thread; `dirty_` tells the reader to pass them on.
    std::atomic<float> tempo_{0.0f}, pitch_{0.0f}, tempoFreq_;
    std::atomic<int> aaFilter_{1}, aaLength_{64}, quick_{0}, sequenceMs_{0}, seekWindowMs_{0},
        overlapMs_{8}, preventClick_{0};
    std::atomic<bool> dirty_{true};

    // Reader state.
    double ratio_ = 1.0;      // source frames per output frame
    double position_ = 0.0;
    double fed_ = 0.0;        // source position after the last frames given to SoundTouch
    bool engaged_ = false;    // SoundTouch holds audio (else frames pass straight through)
    bool sourceEnded_ = false;
    bool flushed_ = false;
};

}  // namespace audio::detail
