// Test signals and measurements for the effect processors: generated tones and impulses,
// levels in decibels and the reverberation time of an impulse response.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace effects_test {

constexpr int kRate = 44100;

// Interleaved stereo buffer of `frames` frames, all zero.
inline std::vector<float> silence(int frames, int channels = 2) {
    return std::vector<float>(static_cast<std::size_t>(frames) * channels, 0.0f);
}

// A sine of `amplitude` on every channel (or with `rightGain` x amplitude on the right side).
inline std::vector<float> sine(int frames, double hz, float amplitude, int channels = 2, float rightGain = 1.0f) {
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (int n = 0; n < frames; ++n) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * n / kRate));
        for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(n) * channels + c] = c == 1 ? v * rightGain : v;
    }
    return out;
}

inline float sample(const std::vector<float>& buf, int frame, int channel, int channels = 2) {
    return buf[static_cast<std::size_t>(frame) * channels + channel];
}

// RMS of one channel over frames [from, to).
inline double rms(const std::vector<float>& buf, int channel, int from, int to, int channels = 2) {
    double sum = 0.0;
    for (int n = from; n < to; ++n) {
        const double v = sample(buf, n, channel, channels);
        sum += v * v;
    }
    return std::sqrt(sum / std::max(1, to - from));
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Reverberation time (seconds to fall by 60 dB) of an impulse response given as per-sample
// energies: Schroeder's backward integration, a straight line fitted to its fall from -5 dB to
// -35 dB, extended to 60 dB.
inline double rt60(const std::vector<double>& energy, int rate) {
    std::vector<double> decay(energy.size());
    double acc = 0.0;
    for (std::size_t i = energy.size(); i-- > 0;) {
        acc += energy[i];
        decay[i] = acc;
    }
    const double total = decay.front();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (std::size_t i = 0; i < decay.size(); ++i) {
        const double level = 10.0 * std::log10(decay[i] / total);
        if (level > -5.0) continue;
        if (level < -35.0) break;
        const double t = static_cast<double>(i) / rate;
        sx += t;
        sy += level;
        sxx += t * t;
        sxy += t * level;
        ++count;
    }
    if (count < 2) return 0.0;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
    return -60.0 / slope;
}

}  // namespace effects_test
