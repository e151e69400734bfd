// What recording costs. Each encoder path (the audio layer's sink: resampler, FIFO, FFmpeg's
// encoder and muxer) encodes the same 60 s of stereo float samples as the ffmpeg tool given
// them raw (`ffmpeg -f f32le -i ... -c:a X`), both timed in CPU seconds in the same run; and the
// recording tap (a copy into the writer's ring) against the effect chain it sits in.
// "x_realtime" is seconds of audio per CPU second; compare.sh prints the ratios.
#include "audio/encoder.h"
#include "audio/encoder_sink.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "storage/settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 1024;  // frames per refill step of the audio layer

struct Path {
    const char* name;
    audio::EncoderKind kind;
    const char* ffmpegArgs;  // what follows -c:a
};
const Path kPaths[] = {
    {"wav", audio::EncoderKind::kWav, "pcm_s16le -f wav"},
    {"flac", audio::EncoderKind::kFlac, "flac -sample_fmt s16 -f flac"},
    {"mp3", audio::EncoderKind::kMp3, "libmp3lame -b:a 192k -f mp3"},
    {"ogg", audio::EncoderKind::kOgg, "libvorbis -b:a 192k -f ogg"},
};

// A minute of music-like stereo: two tones gliding and some noise.
const std::vector<float>& samples() {
    static const std::vector<float> buf = [] {
        std::vector<float> b(2 * static_cast<std::size_t>(kRate) * kSeconds);
        std::mt19937 gen(1);
        std::normal_distribution<float> noise(0.0f, 0.03f);
        for (int n = 0; n < kRate * kSeconds; ++n) {
            const double t = static_cast<double>(n) / kRate;
            b[2 * n] = static_cast<float>(0.3 * std::sin(2 * M_PI * (220 + 20 * t) * t)) + noise(gen);
            b[2 * n + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * (330 - 2 * t) * t)) + noise(gen);
        }
        return b;
    }();
    return buf;
}

std::string scratch(const char* name) { return std::string(P_tmpdir) + "/vireon-recording-bench." + name; }

double cpuSeconds(int who) {
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void ours(benchmark::State& state, const Path& path) {
    const std::vector<float>& in = samples();
    const std::string out = scratch(path.name);
    audio::EncoderOptions options;
    options.kind = path.kind;
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_SELF);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int error = 0;
        auto sink = audio::detail::EncoderSink::open(fd, options, kRate, 2, error);
        if (!sink) {
            state.SkipWithError("the encoder did not open");
            return;
        }
        for (std::size_t at = 0; at < in.size(); at += 2 * kBlock)
            sink->write(in.data() + at, static_cast<int>(std::min<std::size_t>(kBlock, (in.size() - at) / 2)));
        sink->finish();
        sink.reset();
        state.SetIterationTime(cpuSeconds(RUSAGE_SELF) - before);
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
    ::unlink(out.c_str());
}

void ffmpegTool(benchmark::State& state, const Path& path) {
    const std::vector<float>& in = samples();
    const std::string raw = scratch("f32");
    const std::string out = scratch((std::string(path.name) + ".ref").c_str());
    if (FILE* f = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(in.data(), sizeof(float), in.size(), f);
        std::fclose(f);
    }
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f f32le -ar 44100 -ac 2 -i " + raw +
                                " -c:a " + path.ffmpegArgs + " " + out;
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(cpuSeconds(RUSAGE_CHILDREN) - before);
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
    ::unlink(raw.c_str());
    ::unlink(out.c_str());
}

// The effect chain of a refill step (echo, EQ, compressor, stereo width, volume stage) on 1024
// frames, with and without the recording tap before the volume stage.
void chain(benchmark::State& state, bool tapped) {
    storage::resetSettingsForTests();
    effects::effectValues().resetToDefaults();
    effects::volumeStateChanged(0.8f, false);
    std::vector<audio::DspProc> procs;
    for (auto slot : {effects::ChainSlot::kEcho, effects::ChainSlot::kEq, effects::ChainSlot::kCompressor,
                      effects::ChainSlot::kStereoWidth})
        procs.push_back(effects::makeSlotProc(slot, kRate));
    audio::DspProc volume = effects::makeSlotProc(effects::ChainSlot::kVolume, kRate);
    std::shared_ptr<audio::detail::Encoder> encoder;
    if (tapped) {
        const std::string out = scratch("tap.wav");
        int error = 0;
        encoder = audio::detail::Encoder::start(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                                                audio::EncoderOptions {}, kRate, 2, error);
        ::unlink(out.c_str());
    }
    const std::vector<float>& in = samples();
    std::vector<float> work(2 * kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy(in.begin() + at, in.begin() + at + work.size(), work.begin());
        at = (at + work.size()) % (in.size() - work.size());
        for (const auto& p : procs) p(work.data(), kBlock, 2);
        if (encoder) encoder->feed(work.data(), kBlock);
        volume(work.data(), kBlock, 2);
        benchmark::DoNotOptimize(work.data());
    }
    if (encoder) encoder->finish();
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate * state.iterations(), benchmark::Counter::kIsRate);
}

// The tap alone: the copy of one block into the ring, the writer draining it meanwhile.
void tapAlone(benchmark::State& state) {
    const std::string out = scratch("tap.wav");
    int error = 0;
    auto encoder = audio::detail::Encoder::start(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                                                 audio::EncoderOptions {}, kRate, 2, error);
    ::unlink(out.c_str());
    const std::vector<float>& in = samples();
    std::int64_t fed = 0;
    for (auto _ : state) {
        encoder->feed(in.data(), kBlock);
        // Three seconds at a time, then the writer empties the ring: every copy is a real one,
        // none is refused by a full ring.
        if (++fed % 128 == 0) {
            state.PauseTiming();
            usleep(100 * 1000);
            state.ResumeTiming();
        }
    }
    encoder->finish();
}

}  // namespace

int main(int argc, char** argv) {
    for (const Path& p : kPaths) {
        benchmark::RegisterBenchmark((std::string("Encode/ours/") + p.name).c_str(), ours, p)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("Encode/ffmpeg/") + p.name).c_str(), ffmpegTool, p)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("Chain/without_tap", chain, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Chain/with_tap", chain, true)->Unit(benchmark::kMicrosecond);
    // A fixed count: the writer's pauses are not timed, so an open-ended run would take minutes.
    benchmark::RegisterBenchmark("Tap/feed_1024_frames", tapAlone)->Unit(benchmark::kNanosecond)->Iterations(128 * 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
