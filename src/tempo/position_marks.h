// Which source frame an output frame was made from. A processor that stretches ahead of what is
// heard notes, after each step, how far its output has got in the source; the frame being heard
// is then looked up here, so positions are those of what the listener hears. The marks live in
// storage allocated once; when it is full the oldest go first.
#pragma once

#include <cstdint>
#include <vector>

namespace tempo {

class PositionMarks {
public:
    explicit PositionMarks(std::size_t capacity = 4096) : marks_(capacity) {}

    // Output frames from 0 on begin at source frame `sourceFrame`.
    void reset(double sourceFrame);
    // Output frames up to `outputEnd` were made from source frames up to `sourceEnd`.
    void add(std::uint64_t outputEnd, double sourceEnd);
    // The source frame output frame `outputFrame` was made from (between marks, in proportion).
    double at(double outputFrame) const;

private:
    struct Mark {
        std::uint64_t output;
        double source;
    };
    std::vector<Mark> marks_;
    std::size_t first_ = 0, count_ = 0;
};

}  // namespace tempo
