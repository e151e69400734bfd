// Throughput of the Speedy and Signalsmith processors, in seconds of source audio per second
// of CPU, pulled as the output stream's procedure pulls them (decoding included): Speedy at
// speed 2 with and without the nonlinear speed-up on mono 16-bit speech, Signalsmith at tempo
// +50 with each preset on stereo 16-bit music. bench/run.sh compares them with the sonic and
// rubberband command-line tools on the same files.
//
// Media: VIREON_BENCH_MEDIA names a folder holding speech.wav and music.wav (bench/run.sh
// makes them); without it they are made here with the ffmpeg tool.
#include "tempo/signalsmith_processor.h"
#include "tempo/speedy_processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string mediaFolder() {
    static const std::string folder = [] {
        if (const char* given = std::getenv("VIREON_BENCH_MEDIA")) return std::string(given);
        const std::string dir = (std::filesystem::temp_directory_path() / "vireon-tempo-bench").string();
        std::filesystem::create_directories(dir);
        const std::string make = std::string("bash ") + VIREON_BENCH_DIR + "/make_media.sh " + dir + " 30";
        if (std::system(make.c_str()) != 0) std::abort();
        return dir;
    }();
    return folder;
}

struct Layer {
    Layer() { audio::init(0, 44100); }
    ~Layer() { audio::free(); }
};

// Opens the file, makes the processor's stream and pulls it to its end; the source frames.
std::int64_t playThrough(tempo::PulledProcessor& p, const std::string& path) {
    static Layer layer;
    const audio::Handle source = audio::streamCreateFile(path, audio::kDecode);
    audio::ChannelInfo info;
    if (!source || !audio::channelGetInfo(source, info) || !p.createStream(source, float(info.freq))) return -1;
    std::vector<float> block(1024 * static_cast<std::size_t>(info.channels));
    while (p.fill(block.data(), 1024) > 0) {}
    const std::int64_t frames = audio::channelGetLength(source) / (4 * info.channels);
    p.freeStream();
    audio::streamFree(source);
    return frames;
}

using Maker = std::unique_ptr<tempo::PulledProcessor> (*)();

void BM_Tempo(benchmark::State& state, Maker make, const char* file) {
    const std::string path = mediaFolder() + "/" + file;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto p = make();
        const std::int64_t frames = playThrough(*p, path);
        if (frames < 0) state.SkipWithError("cannot open");
        seconds += frames / 44100.0;
    }
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

template <bool nonlinear>
std::unique_ptr<tempo::PulledProcessor> speedy() {
    tempo::setSpeedyOptions({nonlinear});
    auto p = std::make_unique<tempo::SpeedyProcessor>();
    p->setTempo(100.0f);
    return p;
}

template <int preset>
std::unique_ptr<tempo::PulledProcessor> signalsmith() {
    tempo::setSignalsmithOptions({preset, 0});
    auto p = std::make_unique<tempo::SignalsmithProcessor>();
    p->setTempo(50.0f);
    return p;
}

BENCHMARK_CAPTURE(BM_Tempo, speedy_nonlinear, &speedy<true>, "speech.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tempo, speedy_linear, &speedy<false>, "speech.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tempo, signalsmith_standard, &signalsmith<0>, "music.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tempo, signalsmith_short, &signalsmith<1>, "music.wav")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
