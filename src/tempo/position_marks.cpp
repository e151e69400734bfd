/*
 * Keeps (output frame, source frame) marks in a ring over the fixed vector, with the oldest at
 * first_. reset starts a run with one mark at output 0. add appends a mark, dropping the oldest
 * when full. at interpolates between the two marks around a frame.
 */
#include "tempo/position_marks.h"

namespace tempo {

void PositionMarks::reset(double sourceFrame) {
    first_ = 0;
    count_ = 1;
    marks_[0] = {0, sourceFrame};
}

void PositionMarks::add(std::uint64_t outputEnd, double sourceEnd) {
    if (count_ > 0) {
        Mark& last = marks_[(first_ + count_ - 1) % marks_.size()];
        // Output ends strictly rise, which also keeps span in at() above zero.
        if (outputEnd <= last.output) return;  // nothing new was made
        // Source positions are never allowed to go back, so at() never decreases as the output
        // frame grows.
        if (sourceEnd < last.source) sourceEnd = last.source;
    }
    if (count_ == marks_.size()) {
        first_ = (first_ + 1) % marks_.size();
        --count_;
    }
    marks_[(first_ + count_) % marks_.size()] = {outputEnd, sourceEnd};
    ++count_;
}

double PositionMarks::at(double outputFrame) const {
    if (count_ == 0) return 0.0;
    const Mark* prev = &marks_[first_];
    // Frames before the oldest mark, including those whose marks were dropped, map to its source
    // frame.
    if (outputFrame <= static_cast<double>(prev->output)) return prev->source;
    for (std::size_t i = 1; i < count_; ++i) {
        const Mark& m = marks_[(first_ + i) % marks_.size()];
        if (outputFrame <= static_cast<double>(m.output)) {
            const double span = static_cast<double>(m.output - prev->output);
            // Example: marks (0, 100) and (200, 300), frame 50: f = 0.25, so the result is 150.
            const double f = (outputFrame - static_cast<double>(prev->output)) / span;
            return prev->source + f * (m.source - prev->source);
        }
        prev = &m;
    }
    return prev->source;
}

}  // namespace tempo
