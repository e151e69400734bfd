/*
 * Resamples a Source by convolving buffered input with a windowed-sinc kernel read from a shared,
 * lazily built table. buf_ holds input frames with silent history before the first frame, and pos_
 * is the fractional input frame the next output frame centres on. process() moves pos_ forward by
 * the ratio, pulling more input when the filter's right side runs past have_. pull() compacts the
 * buffer, keeping enough history behind pos_. When the source ends, endAt_ marks the real end and
 * silence is appended so the filter can finish the last frames.
 */
#include "audio/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio::detail {
namespace {

constexpr int kHalfTaps = 16;       // zero crossings each side at full bandwidth
constexpr int kMaxHalfWidth = 256;  // input frames each side at the steepest down-sampling
constexpr int kOversample = 512;    // table points per zero crossing
// This is 16, so ratios are limited to 1/16 through 16.
constexpr double kMaxRatio = static_cast<double>(kMaxHalfWidth) / kHalfTaps;

// sinc(x) * Blackman window over [0, kHalfTaps], sampled kOversample times per unit.
const std::vector<float>& kernelTable() {
    static const std::vector<float> table = [] {
        // The two extra points let kernel() read index i+1 for any x just below kHalfTaps.
        std::vector<float> t(kHalfTaps * kOversample + 2);
        const double pi = 3.14159265358979323846;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double x = static_cast<double>(i) / kOversample;
            if (x >= kHalfTaps) {
                t[i] = 0.0f;
                continue;
            }
            const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double w = 0.42 + 0.5 * std::cos(pi * x / kHalfTaps) + 0.08 * std::cos(2 * pi * x / kHalfTaps);
            t[i] = static_cast<float>(sinc * w);
        }
        return t;
    }();
    return table;
}

inline float kernel(const std::vector<float>& table, double x) {
    x = std::fabs(x) * kOversample;
    const std::size_t i = static_cast<std::size_t>(x);
    // Past the table the kernel is zero.
    if (i + 1 >= table.size()) return 0.0f;
    const float f = static_cast<float>(x - static_cast<double>(i));
    return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace

void Resampler::reset(int channels) {
    channels_ = channels;
    // History before the first frame is silence.
    buf_.assign(static_cast<std::size_t>(kMaxHalfWidth + 4096) * channels_, 0.0f);
    // Both counters start at 256, so the first output frame centres on the first real input frame.
    have_ = kMaxHalfWidth;
    pos_ = kMaxHalfWidth;
    ended_ = false;
    endAt_ = 0;
}

void Resampler::compact(int keepBefore) {
    // Keeps keepBefore frames behind pos_ for the left side of the filter. pos_ and endAt_ shift
    // with the data.
    const int first = std::max(0, static_cast<int>(pos_) - keepBefore);
    if (first <= 0) return;
    std::memmove(buf_.data(), buf_.data() + static_cast<std::size_t>(first) * channels_,
                 static_cast<std::size_t>(have_ - first) * channels_ * sizeof(float));
    have_ -= first;
    pos_ -= first;
    endAt_ -= first;
}

// Appends up to `wanted` input frames; false when nothing came (starved or ended).
bool Resampler::pull(Source& in, int wanted) {
    if (ended_) return false;
    compact(kMaxHalfWidth);
    // The extra kMaxHalfWidth frames leave room for the silence appended at the end.
    const std::size_t need = static_cast<std::size_t>(have_ + wanted + kMaxHalfWidth) * channels_;
    if (buf_.size() < need) buf_.resize(need);
    const int got = in.read(buf_.data() + static_cast<std::size_t>(have_) * channels_, wanted);
    if (got > 0) {
        have_ += got;
        return true;
    }
    if (got < 0) {
        // Silence after the end lets the last frames through the filter.
        ended_ = true;
        // A read of 0 means starved, not ended, and appends nothing.
        endAt_ = have_;
        std::fill(buf_.begin() + static_cast<std::ptrdiff_t>(have_) * channels_,
                  buf_.begin() + static_cast<std::ptrdiff_t>(have_ + kMaxHalfWidth) * channels_, 0.0f);
        have_ += kMaxHalfWidth;
    }
    return false;
}

int Resampler::process(Source& in, float* out, int frames, double ratio) {
    // The clamp keeps the filter half-width within kMaxHalfWidth.
    ratio = std::clamp(ratio, 1.0 / kMaxRatio, kMaxRatio);
    const std::vector<float>& table = kernelTable();
    int produced = 0;
    while (produced < frames) {
        if (ended_ && pos_ >= endAt_) break;
        const int limit = ended_ ? endAt_ : have_;
        if (ratio == 1.0) {
            // Pass-through: snap to the nearest frame (a sub-sample phase step is inaudible).
            pos_ = std::floor(pos_ + 0.5);
            const int at = static_cast<int>(pos_);
            const int n = std::min(frames - produced, limit - at);
            if (n <= 0) {
                // After the end is reached, the loop re-checks endAt_. Starved input stops the
                // call with what has been produced so far.
                if (!pull(in, std::max(256, frames - produced))) {
                    if (ended_) continue;
                    break;
                }
                continue;
            }
            std::memcpy(out + static_cast<std::size_t>(produced) * channels_,
                        buf_.data() + static_cast<std::size_t>(at) * channels_,
                        static_cast<std::size_t>(n) * channels_ * sizeof(float));
            produced += n;
            pos_ += n;
            continue;
        }
        // Downsampling lowers the cutoff and widens the filter. For example, a ratio of 2 gives a
        // cutoff of 0.5 and a half-width of 32; a ratio of 16 gives 256.
        const double cutoff = std::min(1.0, 1.0 / ratio);
        const int half = static_cast<int>(std::ceil(kHalfTaps / cutoff));
        const int centre = static_cast<int>(pos_);
        // Waits until input reaches centre + half, the rightmost tap.
        if (centre + half + 1 > have_) {
            const int wanted = static_cast<int>((frames - produced) * ratio) + half + 2;
            if (!pull(in, std::max(256, wanted))) {
                if (ended_) continue;
                break;
            }
            continue;
        }
        const double frac = pos_ - centre;
        weights_.resize(static_cast<std::size_t>(2 * half));
        float sum = 0.0f;
        for (int k = 0; k < 2 * half; ++k) {
            // The taps cover frames centre−half+1 through centre+half, and t is each frame's
            // distance from pos_.
            const double t = (k - half + 1) - frac;
            const float w = kernel(table, t * cutoff);
            weights_[k] = w;
            sum += w;
        }
        // Dividing by the sum keeps the gain at 1 despite truncation and table error.
        const float norm = sum != 0.0f ? 1.0f / sum : 0.0f;
        float* o = out + static_cast<std::size_t>(produced) * channels_;
        const float* base = buf_.data() + static_cast<std::size_t>(centre - half + 1) * channels_;
        for (int c = 0; c < channels_; ++c) {
            float acc = 0.0f;
            for (int k = 0; k < 2 * half; ++k) acc += base[k * channels_ + c] * weights_[k];
            o[c] = acc * norm;
        }
        ++produced;
        pos_ += ratio;
    }
    // Returns -1 only when this call produced nothing and the input is used up.
    if (produced == 0 && ended_ && pos_ >= endAt_) return -1;
    return produced;
}

}  // namespace audio::detail
