// Maps frames of a playback ring back to the media position they were made from, so that the
// reported position is the one being heard, not the one decoded ahead.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace audio::detail {

class PositionMap {
public:
    // Starts over: ring frames from `ringIndex` on begin at media position `position`.
    void reset(std::uint64_t ringIndex, double position);
    // Ring frames [from, to) were made from media positions [position at `from`, endPosition).
    void add(std::uint64_t from, std::uint64_t to, double endPosition);
    // The media position of ring frame `ringIndex` (older entries are dropped).
    double at(std::uint64_t ringIndex);
    // Drops the entries wholly before `ringIndex` (frames already played).
    void trim(std::uint64_t ringIndex);

private:
    struct Span {
        std::uint64_t from, to;
        double start, end;
    };
    void trimLocked(std::uint64_t ringIndex);
    std::mutex lock_;
    std::deque<Span> spans_;
    std::uint64_t origin_ = 0;
    double originPosition_ = 0.0;
};

}  // namespace audio::detail
