// What the tempo processors' tests start from: the audio layer open on its no-sound device (the
// processors' output streams exist but never play, the tests pull them), generated media, and
// a few measurements of the pulled audio.
#pragma once

#include "../audio/layer_fixture.h"
#include "tempo/pulled_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tempotest {

class TempoFixture : public audiotest::SilentLayerTest {
protected:
    // Opens `path` as a decoding source and makes `p`'s output stream from it; the source.
    audio::Handle open(tempo::TempoProcessor& p, const std::string& path) {
        const audio::Handle source = audio::streamCreateFile(path, audio::kDecode);
        EXPECT_NE(source, 0u) << path;
        audio::ChannelInfo info;
        EXPECT_TRUE(audio::channelGetInfo(source, info));
        EXPECT_NE(p.createStream(source, static_cast<float>(info.freq)), 0u);
        return source;
    }

    // Pulls `p` in blocks of `block` frames until it ends (or `maxFrames` have come).
    static std::vector<float> pullAll(tempo::PulledProcessor& p, int channels, int block = 1024,
                                      std::size_t maxFrames = 20'000'000) {
        std::vector<float> all, buf(static_cast<std::size_t>(block) * channels);
        while (all.size() / channels < maxFrames) {
            const int n = p.fill(buf.data(), block);
            if (n <= 0) break;
            all.insert(all.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n) * channels);
        }
        return all;
    }

    static std::vector<float> pull(tempo::PulledProcessor& p, int channels, int frames) {
        std::vector<float> buf(static_cast<std::size_t>(frames) * channels);
        const int n = p.fill(buf.data(), frames);
        buf.resize(static_cast<std::size_t>(std::max(n, 0)) * channels);
        return buf;
    }
};

// Fundamental frequency of channel 0 over frames [from, to), from the strongest normalised
// autocorrelation between 70 and 1000 Hz, refined between lags.
inline double fundamentalOf(const std::vector<float>& x, int channels, int rate, std::size_t from, std::size_t to) {
    auto at = [&](std::size_t i) { return static_cast<double>(x[i * channels]); };
    const int minLag = rate / 1000, maxLag = rate / 70;
    if (to <= from + static_cast<std::size_t>(2 * maxLag)) return 0.0;
    const std::size_t n = to - from - maxLag;
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            xy += at(i) * at(i + lag);
            xx += at(i) * at(i);
            yy += at(i + lag) * at(i + lag);
        }
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    }
    // The first lag whose correlation comes close to the best: the period, not a multiple of it.
    double best = 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double d = r[lag - 1] - 2 * r[lag] + r[lag + 1];
            const double shift = d != 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / d : 0.0;
            return rate / (lag + shift);
        }
    }
    return 0.0;
}

}  // namespace tempotest
