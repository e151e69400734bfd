// Measurements on decoded float audio for the audio layer's tests.
#pragma once

#include "audio/audio.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace audiotest {

// Frequency of channel 0 of interleaved audio from its upward zero crossings (with a little
// hysteresis, so codec noise around zero does not count).
inline double frequencyOf(const std::vector<float>& samples, int channels, int rate, std::size_t fromFrame = 0,
                          std::size_t toFrame = SIZE_MAX, float hysteresis = 0.01f) {
    toFrame = std::min(toFrame, samples.size() / channels);
    int crossings = 0;
    std::size_t first = 0, last = 0;
    bool low = false;
    for (std::size_t i = fromFrame; i < toFrame; ++i) {
        const float v = samples[i * channels];
        if (v < -hysteresis) low = true;
        if (low && v > hysteresis) {
            low = false;
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

inline double rmsOf(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, samples.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Pulls a decoding stream to its end (at most `maxFrames`).
inline std::vector<float> decodeAll(audio::Handle stream, int channels, std::size_t maxFrames = 10'000'000) {
    std::vector<float> all;
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    while (all.size() / channels < maxFrames) {
        const int n = audio::channelGetData(stream, block.data(), 4096);
        if (n < 0) break;
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * channels);
    }
    return all;
}

}  // namespace audiotest

namespace audiotest {

// Magnitude of `hz` in channel 0 (Goertzel), normalised so a full-scale sine gives about 0.5.
inline double toneLevel(const std::vector<float>& samples, int channels, int rate, double hz) {
    const std::size_t frames = samples.size() / channels;
    if (frames == 0) return 0.0;
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s0 = samples[i * channels] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return std::sqrt(std::max(0.0, power)) / static_cast<double>(frames);
}

}  // namespace audiotest
