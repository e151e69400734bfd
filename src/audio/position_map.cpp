/*
 * Keeps a deque of spans in ring order, each linking a range of ring frames to a range of media
 * positions. add() chains each span's start to the previous span's end, or to the origin when the
 * deque is empty. at() and trim() drop fully played spans, moving the origin forward to their end.
 * at() then interpolates linearly inside the front span.
 */
#include "audio/position_map.h"

namespace audio::detail {

void PositionMap::reset(std::uint64_t ringIndex, double position) {
    std::lock_guard<std::mutex> g(lock_);
    spans_.clear();
    origin_ = ringIndex;
    originPosition_ = position;
}

void PositionMap::add(std::uint64_t from, std::uint64_t to, double endPosition) {
    std::lock_guard<std::mutex> g(lock_);
    const double start = spans_.empty() ? originPosition_ : spans_.back().end;
    // A first span must start at the origin, or its start position would be wrong. Such a span is
    // dropped.
    if (spans_.empty() && from != origin_) return;
    spans_.push_back({from, to, start, endPosition});
}

void PositionMap::trim(std::uint64_t ringIndex) {
    std::lock_guard<std::mutex> g(lock_);
    trimLocked(ringIndex);
}

void PositionMap::trimLocked(std::uint64_t ringIndex) {
    // The last span is always kept so that positions past its end still resolve to its end.
    while (spans_.size() > 1 && spans_.front().to <= ringIndex) {
        origin_ = spans_.front().to;
        originPosition_ = spans_.front().end;
        spans_.pop_front();
    }
}

double PositionMap::at(std::uint64_t ringIndex) {
    std::lock_guard<std::mutex> g(lock_);
    trimLocked(ringIndex);
    if (spans_.empty() || ringIndex <= spans_.front().from) return originPosition_;
    const Span& s = spans_.front();
    if (ringIndex >= s.to) return s.end;
    // For example, a span covering ring frames 1000 to 2000 and positions 5.0 to 6.0 maps frame
    // 1500 to 5.5.
    const double t = static_cast<double>(ringIndex - s.from) / static_cast<double>(s.to - s.from);
    return s.start + (s.end - s.start) * t;
}

}  // namespace audio::detail
