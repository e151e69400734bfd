// SoundTouch over a decoding channel: tempo (percent), pitch (semitones) and rate (the tempo
// frequency), with SoundTouch's tuning options. Positions stay in the source's frames: the
// position is the source frame that the next output frame was made from.
//
// A step of tempo, pitch or rate is heard without a click. Only the value that changed is
// passed to SoundTouch (re-sending an option, even unchanged, empties part of its pipeline).
// Some changes SoundTouch cannot make smoothly: its effective rate (pitch and rate together)
// reaching or leaving 1, where it reorders or bypasses its stages, and a change of the tuning
// options. For those, and when SoundTouch joins or leaves the path (at neutral settings frames
// pass straight through), a fresh path starts at the same source frame and the output
// crossfades from the old path to it over a few milliseconds. The source frames not yet heard
// are kept for that.
#pragma once

#include "audio/source.h"

#include <SoundTouch.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio::detail {

class Channel;

class TempoSource : public Source {
public:
    // SoundTouch throws std::runtime_error for a rate (above 192 kHz) or a channel count it
    // does not take.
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
    // How output is made: source frames as they are, or SoundTouch with an effective rate
    // below, at or above 1.
    enum class Path { kDirect, kSlower, kUnity, kFaster };

    struct Settings {
        float tempo, pitch, freq;
        int aaFilter, aaLength, quick, sequenceMs, seekWindowMs, overlapMs;
        bool sameTuning(const Settings& other) const;
    };

    Settings wanted() const;
    Path pathFor(const Settings& s) const;
    void applySettings();
    void startPath(Path path, const Settings& s);
    void updateValues(const Settings& s);
    int readPath(float* out, int frames);
    int readStretched(float* out, int frames);
    int takeInput(float* out, int frames);
    void keepInput(const float* frames, int count, std::int64_t at);
    void mixTail(float* out, int frames);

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
    Path path_ = Path::kDirect;
    Settings applied_{};
    bool started_ = false;    // output has been made since the start or the last seek
    double ratio_ = 1.0;      // source frames per output frame
    double position_ = 0.0;
    double fed_ = 0.0;        // source position after the last frames given to the path
    bool sourceEnded_ = false;
    bool flushed_ = false;

    // Source frames [historyStart_, upstreamAt_) as pulled, so that a fresh path can start at
    // a frame already pulled; the path takes its next frame at inputAt_.
    std::vector<float> history_;
    std::int64_t historyStart_ = 0;
    std::int64_t upstreamAt_ = 0;
    std::int64_t inputAt_ = 0;

    // The old path's last output, faded out while the new path fades in.
    std::vector<float> tail_;
    int tailFrames_ = 0;
    int tailAt_ = 0;
};

}  // namespace audio::detail
