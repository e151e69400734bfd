// A generated speech-like signal: harmonic bursts (a fundamental of 120-250 Hz with falling
// harmonics) of 80-300 ms, each opening with 5 ms of noise, between pauses of 100-600 ms of
// noise at -60 dBFS; about 40 % of it is pause. And the measurement that finds the bursts again.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tempotest {

struct Segment {
    std::size_t start = 0, end = 0;  // frames
    double f0 = 0.0;
};

struct SpeechSignal {
    std::vector<float> samples;  // mono
    std::vector<Segment> bursts;
};

inline SpeechSignal makeSpeech(int rate, double seconds, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    SpeechSignal s;
    const std::size_t total = static_cast<std::size_t>(seconds * rate);
    auto pause = [&](double ms) {
        const std::size_t n = std::min(total - s.samples.size(), static_cast<std::size_t>(ms * rate / 1000));
        for (std::size_t i = 0; i < n; ++i) s.samples.push_back(static_cast<float>(0.001 * noise(random)));
    };
    pause(200);
    while (s.samples.size() < total) {
        const double burstMs = 80 + 220 * std::pow(unit(random), 0.4);
        const std::size_t n = static_cast<std::size_t>(burstMs * rate / 1000);
        if (s.samples.size() + n + rate / 10 > total) break;
        Segment b{s.samples.size(), s.samples.size() + n, 120 + 130 * unit(random)};
        const std::size_t onset = static_cast<std::size_t>(0.005 * rate);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0.0;
            if (i < onset) {
                v = 0.15 * noise(random);
            } else {
                const double t = static_cast<double>(i) / rate;
                for (int k = 1; k <= 6; ++k) v += 0.3 / k * std::sin(2 * M_PI * k * b.f0 * t);
            }
            s.samples.push_back(static_cast<float>(v));
        }
        s.bursts.push_back(b);
        pause(100 + 500 * std::pow(unit(random), 5.0));
    }
    pause(1e9);
    return s;
}

// The sounding stretches of mono audio: 5 ms blocks above -40 dBFS, one quiet block between
// loud ones ignored, stretches under 20 ms dropped.
inline std::vector<Segment> findBursts(const std::vector<float>& x, int rate) {
    const std::size_t block = static_cast<std::size_t>(rate / 200);
    std::vector<Segment> found;
    bool in = false;
    std::size_t start = 0, lastLoud = 0;
    for (std::size_t at = 0; at + block <= x.size(); at += block) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + block; ++i) sum += static_cast<double>(x[i]) * x[i];
        const bool loud = std::sqrt(sum / block) > 0.01;
        if (loud) {
            if (!in) {
                if (!found.empty() && at - found.back().end <= block) {
                    start = found.back().start;
                    found.pop_back();
                } else {
                    start = at;
                }
                in = true;
            }
            lastLoud = at + block;
        } else if (in) {
            in = false;
            found.push_back({start, lastLoud, 0.0});
        }
    }
    if (in) found.push_back({start, lastLoud, 0.0});
    std::vector<Segment> kept;
    for (const Segment& s : found)
        if (s.end - s.start >= 4 * block) kept.push_back(s);
    return kept;
}

}  // namespace tempotest
