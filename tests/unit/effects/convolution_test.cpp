// The convolution reverb: its output against a direct double-precision convolution, the lag
// of one block, the mix and gain, swapping the impulse response while another thread pulls
// blocks, and loading impulse-response files, good and bad.
#include "effects/convolution.h"
#include "effects/convolver.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "effects/impulse_response_file.h"
#include "player/effect_walk.h"
#include "signals.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <random>
#include <thread>

namespace {

using effects::Convolver;
using effects::ImpulseResponse;
using effects::IrLoadResult;
using namespace effects_test;

constexpr int kB = Convolver::kBlock;

std::vector<float> noise(std::size_t count, unsigned seed, float amplitude = 0.5f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(count);
    for (float& x : v) x = d(rng);
    return v;
}

ImpulseResponse randomIr(int frames, unsigned seed) {
    ImpulseResponse ir;
    ir.left = noise(static_cast<std::size_t>(frames), seed);
    ir.right = noise(static_cast<std::size_t>(frames), seed + 1);
    // A decaying room, so late partitions matter but do not dominate.
    for (int n = 0; n < frames; ++n) {
        const float env = std::exp(-3.0f * n / frames);
        ir.left[n] *= env;
        ir.right[n] *= env;
    }
    return ir;
}

// Runs `buf` (interleaved stereo) through the convolver in calls of `call` frames, faster
// than real time: after each call the worker is given time to catch up, as playing would.
void run(Convolver& c, std::vector<float>& buf, float mix, float gainDb = 0.0f, int call = 777) {
    const int frames = static_cast<int>(buf.size() / 2);
    for (int at = 0; at < frames; at += call) {
        c.process(buf.data() + 2 * at, std::min(call, frames - at), 2, mix, gainDb);
        c.waitForWorker();
    }
}

// Error of `out` (wet only, one block late) against the direct convolution of `in` with `ir`,
// over output frames [from, to), in dB relative to the reference's level.
double errorDb(const std::vector<float>& in, const ImpulseResponse& ir, const std::vector<float>& out, int from, int to) {
    double err = 0.0, ref = 0.0;
    // Only the input's sounding frames take part (the long cases are mostly silence).
    int last = static_cast<int>(in.size() / 2) - 1, first = 0;
    while (last >= 0 && in[2 * last] == 0.0f && in[2 * last + 1] == 0.0f) --last;
    while (first < last && in[2 * first] == 0.0f && in[2 * first + 1] == 0.0f) ++first;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& h = c == 0 ? ir.left : ir.right;
        for (int n = from; n < to; ++n) {
            const int m = n - kB;  // the wet signal is one block late
            double y = 0.0;
            for (int k = std::max(first, m - ir.frames() + 1); k <= std::min(m, last); ++k)
                y += static_cast<double>(in[2 * k + c]) * h[m - k];
            const double e = out[2 * n + c] - y;
            err += e * e;
            ref += y * y;
        }
    }
    return 10.0 * std::log10(err / ref);
}

TEST(Convolver, AUnitImpulseAtFullMixGivesTheInputOneBlockLate) {
    Convolver c;
    ImpulseResponse ir;
    ir.left = ir.right = {1.0f};
    c.setImpulseResponse(ir);
    c.prepare(kRate);
    const std::vector<float> in = noise(2 * 5000, 7);
    std::vector<float> out = in;
    run(c, out, 100.0f);
    // The first wet block fades in (the convolver cannot know what came before it started).
    for (int n = 0; n < 5000; ++n)
        for (int ch = 0; ch < 2; ++ch) {
            const float fade = std::clamp((n - kB) / static_cast<float>(kB), 0.0f, 1.0f);
            ASSERT_NEAR(out[2 * n + ch], n < kB ? 0.0f : fade * in[2 * (n - kB) + ch], 1e-5f) << n;
        }
}

TEST(Convolver, MatchesDirectConvolutionForShortAndLongResponses) {
    // Output frames around the point where the input burst (at frame B, 3000 frames long)
    // meets response frame `d`, one block late.
    auto around = [](int d) { return std::pair{std::max(2 * kB, d + 2 * kB - 2048), d + 2 * kB + 4096}; };
    struct Case {
        double seconds;
        std::vector<std::pair<int, int>> windows;  // output frames checked
    };
    const int longFrames = 30 * kRate;
    const Case cases[] = {
        {0.3, {{2 * kB, 20000}}},
        // 1292 partitions: the start, where each run of larger partitions begins (16, 64, 256
        // and 1024 blocks in, the last of the largest size) and the end of the tail.
        {30.0, {around(0), around(16 * kB), around(64 * kB), around(256 * kB), around(1024 * kB), around(longFrames)}},
    };
    for (const Case& k : cases) {
        const int irFrames = static_cast<int>(k.seconds * kRate);
        const ImpulseResponse ir = randomIr(irFrames, 11);
        Convolver c;
        c.setImpulseResponse(ir);
        c.prepare(kRate);
        ASSERT_EQ(c.partitions(), (irFrames + kB - 1) / kB);
        // A short burst of noise, then silence while the room rings.
        const int frames = k.windows.back().second;
        std::vector<float> in(2 * static_cast<std::size_t>(frames), 0.0f);
        const std::vector<float> burst = noise(2 * 3000, 5);
        std::copy(burst.begin(), burst.end(), in.begin() + 2 * kB);
        std::vector<float> out = in;
        run(c, out, 100.0f);
        for (auto [from, to] : k.windows) EXPECT_LT(errorDb(in, ir, out, from, to), -80.0) << k.seconds << " s at " << from;
        EXPECT_EQ(c.lateBlocks(), 0u);
    }
}

// A new response while the sound plays: the old room goes on until the new one's first wet
// block, across which they crossfade. A new stream starts afresh, without the old room.
TEST(Convolver, ANewResponseCrossfadesAndANewStreamStartsAfresh) {
    const ImpulseResponse before = randomIr(3000, 51);
    const ImpulseResponse after = randomIr(40 * kB, 52);  // with partitions on the worker
    const std::vector<float> in = noise(2 * 30000, 53);
    constexpr int kSwap = 10 * 777;  // between two calls, inside a block
    // What each room alone makes of the input: the old one from the start, the new one from
    // the swap on.
    auto wetOf = [&](const ImpulseResponse& ir, int from) {
        Convolver c;
        c.setImpulseResponse(ir);
        c.prepare(kRate);
        std::vector<float> out(in.begin() + 2 * from, in.end());
        run(c, out, 100.0f);
        return out;
    };
    const std::vector<float> old = wetOf(before, 0), fresh = wetOf(after, kSwap);
    const struct {
        const char* what;
        bool newStream;
    } cases[] = {{"new response", false}, {"new stream", true}};
    for (const auto& k : cases) {
        Convolver c;
        c.setImpulseResponse(before);
        c.prepare(kRate);
        std::vector<float> first(in.begin(), in.begin() + 2 * kSwap), second(in.begin() + 2 * kSwap, in.end());
        run(c, first, 100.0f);
        c.setImpulseResponse(after);
        if (k.newStream) c.prepare(kRate);
        run(c, second, 100.0f);
        // The new room fades in by itself (it starts from silence); the old one fades out
        // across the same block.
        for (std::size_t j = 0; j < second.size() / 2; ++j) {
            const float in = std::clamp((static_cast<float>(j) - kB) / kB, 0.0f, 1.0f);
            const float out = k.newStream ? 0.0f : 1.0f - in;
            for (int ch = 0; ch < 2; ++ch) {
                const std::size_t n = 2 * (kSwap + j) + ch;
                ASSERT_NEAR(second[2 * j + ch], out * old[n] + fresh[2 * j + ch], 1e-5f) << k.what << " at " << j;
            }
        }
    }
}

TEST(Convolver, MixZeroLeavesTheSamplesBitIdentical) {
    Convolver c;
    c.setImpulseResponse(randomIr(5000, 3));
    c.prepare(kRate);
    std::vector<float> in = noise(2 * 10000, 9);
    in[10] = -0.0f;
    std::vector<float> out = in;
    run(c, out, 0.0f, 6.0f);
    EXPECT_EQ(0, std::memcmp(in.data(), out.data(), in.size() * sizeof(float)));
}

TEST(Convolver, GainScalesTheWetSignalAndMixBlendsItWithTheDry) {
    const ImpulseResponse ir = randomIr(3000, 4);
    const std::vector<float> in = noise(2 * 8000, 12);
    auto render = [&](float mix, float gainDb) {
        Convolver c;
        c.setImpulseResponse(ir);
        c.prepare(kRate);
        std::vector<float> out = in;
        run(c, out, mix, gainDb);
        return out;
    };
    const std::vector<float> wet = render(100.0f, 0.0f);
    const std::vector<float> loud = render(100.0f, 6.0f);
    const std::vector<float> half = render(50.0f, 0.0f);
    const double ratio = std::pow(10.0, 6.0 / 20.0);  // "doubles": +6 dB is 1.995x
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(loud[i], ratio * wet[i], 1e-5) << i;
        ASSERT_NEAR(half[i], 0.5f * wet[i] + 0.5f * in[i], 1e-6) << i;
    }
}

TEST(Convolver, WithoutAResponseOrOnOtherChannelCountsTheSoundPasses) {
    Convolver c;
    c.prepare(kRate);
    std::vector<float> in = noise(2 * 3000, 1);
    std::vector<float> out = in;
    run(c, out, 100.0f);
    EXPECT_EQ(in, out);
    c.setImpulseResponse(randomIr(2000, 2));
    std::vector<float> mono = noise(3000, 2);
    std::vector<float> monoOut = mono;
    c.process(monoOut.data(), 3000, 1, 100.0f, 0.0f);
    EXPECT_EQ(mono, monoOut);
}

// Two responses, a delta at 0 and one at B, of height 1 (A) or 3 (B), long enough (20 blocks,
// the rest silent) to have partitions on the worker. On a constant input the blocks of a
// state's output are 0, h, then 2h; the first wet block fades in, from silence or from the
// level of the state it replaces: so every block is a straight line from 0, 2 or 6 to 0, 1,
// 2, 3 or 6. A block that mixed the two responses' spectra would reach 1 + 3 = 4 or another
// value outside those sets.
TEST(Convolver, SwappingResponsesWhileAnotherThreadPullsNeverMixesThem) {
    auto twoTaps = [](float h) {
        ImpulseResponse ir;
        ir.left.assign(20 * kB, 0.0f);
        ir.left[0] = ir.left[kB] = h;
        ir.right = ir.left;
        return ir;
    };
    const ImpulseResponse a = twoTaps(1.0f), b = twoTaps(3.0f);
    Convolver c;
    c.setImpulseResponse(a);
    c.prepare(kRate);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, blocks{0};
    std::thread puller([&] {
        std::vector<float> buf(2 * kB);
        auto near = [](float v, std::initializer_list<float> levels) {
            return std::any_of(levels.begin(), levels.end(), [v](float level) { return std::fabs(v - level) < 0.01f; });
        };
        while (!stop) {
            std::fill(buf.begin(), buf.end(), 1.0f);
            c.process(buf.data(), kB, 2, 100.0f, 0.0f);
            const float first = buf[0], last = buf[2 * kB - 1];
            bool ok = near(first, {0.0f, 2.0f, 6.0f}) && near(last, {0.0f, 1.0f, 2.0f, 3.0f, 6.0f});
            for (int i = 0; i < kB && ok; ++i) {
                const float expected = first + (last - first) * i / (kB - 1);
                ok = std::fabs(buf[2 * i] - expected) < 0.01f && std::fabs(buf[2 * i + 1] - expected) < 0.01f;
            }
            if (!ok) ++bad;
            ++blocks;
        }
    });
    for (int i = 0; i < 400; ++i) {
        c.setImpulseResponse(i % 2 ? a : b);
        if (i % 7 == 0) c.prepare(kRate);
        std::this_thread::yield();
    }
    while (blocks < 200) std::this_thread::yield();
    stop = true;
    puller.join();
    c.collectRetired();
    EXPECT_EQ(bad, 0);
}

TEST(ConvolutionSlot, ReadsConvMixAndGainAtEveryBuffer) {
    ImpulseResponse ir;
    ir.left = ir.right = {1.0f};
    effects::convolver().setImpulseResponse(ir);
    audio::DspProc proc = effects::makeSlotProc(effects::ChainSlot::kConvolution, kRate);
    effects::setEffectValue(effects::kIdConvMix, 100.0f);
    effects::setEffectValue(effects::kIdConvGain, 0.0f);
    const std::vector<float> in = noise(2 * 3 * kB, 40);
    std::vector<float> out = in;
    proc(out.data(), 2 * kB, 2);
    EXPECT_NEAR(out[2 * (kB + 5)], in[10] * 5.0f / kB, 1e-6f);  // fading in
    effects::setEffectValue(effects::kIdConvMix, 0.0f);
    proc(out.data() + 4 * kB, kB, 2);
    EXPECT_TRUE(std::equal(in.begin() + 4 * kB, in.end(), out.begin() + 4 * kB));
    effects::convolver().setImpulseResponse({});
    effects::effectValues().resetToDefaults();
}

// Impulse-response files, decoded through the audio layer.
class IrFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio::init(0, kRate)); }
    void TearDown() override { audio::free(); }

    // A 32-bit float WAV with the given interleaved samples.
    std::string floatWav(const std::string& name, int channels, const std::vector<float>& samples) {
        const std::string path = dir.file(name);
        std::ofstream f(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 4);
        f.write("RIFF", 4);
        u32(36 + data);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(3);
        u16(static_cast<std::uint16_t>(channels));
        u32(kRate);
        u32(kRate * 4 * channels);
        u16(static_cast<std::uint16_t>(4 * channels));
        u16(32);
        f.write("data", 4);
        u32(data);
        f.write(reinterpret_cast<const char*>(samples.data()), data);
        return path;
    }

    testsupport::TempDir dir;
};

TEST_F(IrFile, ChannelsAreTakenAsTheEarsNeedThem) {
    // Mono: both ears the same. Four channels: the first two.
    std::vector<float> mono = noise(3000, 21);
    ImpulseResponse ir;
    ASSERT_EQ(effects::readImpulseResponse(floatWav("mono.wav", 1, mono), ir), IrLoadResult::kOk);
    EXPECT_EQ(ir.left, mono);
    EXPECT_EQ(ir.right, mono);

    std::vector<float> quad = noise(4 * 2000, 22);
    ASSERT_EQ(effects::readImpulseResponse(floatWav("quad.wav", 4, quad), ir), IrLoadResult::kOk);
    ASSERT_EQ(ir.frames(), 2000);
    for (int n = 0; n < 2000; ++n) {
        ASSERT_EQ(ir.left[n], quad[4 * n]);
        ASSERT_EQ(ir.right[n], quad[4 * n + 1]);
    }
    EXPECT_EQ(ir.rate, kRate);
}

TEST_F(IrFile, BadFilesAreRefusedAndTheLoadedResponseStays) {
    const std::string good = floatWav("good.wav", 2, noise(2 * 5000, 30));
    const std::string text = dir.write("notes.wav", "This is not a sound file at all.\n");
    std::vector<float> withNan = noise(2 * 1000, 31);
    withNan[777] = std::nanf("");
    const std::string nan = floatWav("nan.wav", 2, withNan);
    std::vector<float> withInf = noise(2 * 1000, 32);
    withInf[5] = INFINITY;
    const std::string inf = floatWav("inf.wav", 2, withInf);
    const std::string empty = floatWav("empty.wav", 2, {});
    const std::string flac = dir.file("room.flac");
    ASSERT_TRUE(testsupport::makeSine(flac, 300, 20.0));
    {
        const std::string whole = testsupport::readFile(flac);
        std::ofstream(dir.file("cut.flac"), std::ios::binary).write(whole.data(), static_cast<long>(whole.size() / 3));
    }
    // Ten minutes of 8-bit mono: 26 MB on disk, 106 MB decoded to float.
    const std::string huge = dir.file("ten-minutes.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "600", "-c:a", "pcm_u8", huge}));

    const struct {
        std::string path;
        IrLoadResult expected;
    } cases[] = {
        {dir.file("missing.wav"), IrLoadResult::kUnreadable},
        {text, IrLoadResult::kUnreadable},
        {nan, IrLoadResult::kNotFinite},
        {inf, IrLoadResult::kNotFinite},
        {empty, IrLoadResult::kEmpty},
        {dir.file("cut.flac"), IrLoadResult::kTruncated},
        {huge, IrLoadResult::kTooLarge},
    };
    ASSERT_TRUE(effects::loadImpulseResponse(good));
    const int partitions = effects::convolver().partitions();
    for (const auto& k : cases) {
        ImpulseResponse ir;
        const IrLoadResult got = effects::readImpulseResponse(k.path, ir);
        // An empty file may also be unreadable to the demuxer; both refuse it.
        if (k.expected == IrLoadResult::kEmpty && got == IrLoadResult::kUnreadable) continue;
        EXPECT_EQ(got, k.expected) << k.path;
        EXPECT_EQ(ir.frames(), 0) << k.path;
        EXPECT_FALSE(effects::loadImpulseResponse(k.path)) << k.path;
        EXPECT_EQ(effects::convolver().partitions(), partitions) << k.path;
    }
}

}  // namespace
