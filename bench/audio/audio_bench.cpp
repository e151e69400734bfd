// Throughput of the audio layer's pull paths, in seconds of audio per second of CPU:
// decoding (FLAC, MP3, AAC), the SoundTouch tempo stream at +50 %, and the update thread's
// whole refill (decode + tempo + an empty DSP chain + volume + playback buffer); and how long
// a call of the control thread waits while the update thread refills a 5 s playback buffer.
//
// Media: the files named by VIREON_BENCH_MEDIA (a folder holding bench.flac, bench.mp3,
// bench.m4a and bench.wav, as bench/run.sh makes them), else made here with the ffmpeg tool.
#include "audio/audio.h"
#include "audio/layer.h"
#include "audio/mixer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace {

std::string mediaFolder() {
    static const std::string folder = [] {
        if (const char* given = std::getenv("VIREON_BENCH_MEDIA")) return std::string(given);
        const std::string dir = (std::filesystem::temp_directory_path() / "vireon-audio-bench").string();
        std::filesystem::create_directories(dir);
        const std::string source = dir + "/bench.wav";
        const std::string make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                                 "'anoisesrc=color=pink:amplitude=0.2:duration=30,volume=0.5' -f lavfi -i "
                                 "'sine=frequency=330:duration=30' -filter_complex amix=inputs=2 -ac 2 -ar 44100 " +
                                 source;
        if (std::system(make.c_str()) != 0) std::abort();
        for (const char* out : {"bench.flac", "bench.mp3 -b:a 192k", "bench.m4a -c:a aac -b:a 192k"}) {
            const std::string name(out);
            const std::string file = name.substr(0, name.find(' '));
            const std::string options = name.find(' ') == std::string::npos ? "" : name.substr(name.find(' '));
            const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i " + source + options + " " + dir + "/" + file;
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        return dir;
    }();
    return folder;
}

struct Layer {
    Layer() { audio::init(0, 44100); }
    ~Layer() { audio::free(); }
};

void ensureLayer() { static Layer layer; }

// Pulls a decoding stream to its end; returns the frames.
std::int64_t drain(audio::Handle h) {
    static std::vector<float> block(8192 * 2);
    std::int64_t frames = 0;
    int n;
    while ((n = audio::channelGetData(h, block.data(), 8192)) >= 0) frames += n;
    return frames;
}

void reportRate(benchmark::State& state, std::int64_t frames) {
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state, const char* file) {
    ensureLayer();
    const std::string path = mediaFolder() + "/" + file;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const audio::Handle h = audio::streamCreateFile(path, audio::kDecode);
        if (!h) state.SkipWithError("cannot open");
        frames += drain(h);
        audio::streamFree(h);
    }
    reportRate(state, frames);
}
BENCHMARK_CAPTURE(BM_Decode, flac, "bench.flac")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, mp3, "bench.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, aac, "bench.m4a")->Unit(benchmark::kMillisecond);

// Source seconds per CPU second through SoundTouch at tempo +50 (decoding included).
void BM_TempoStream(benchmark::State& state, const char* file) {
    ensureLayer();
    const std::string path = mediaFolder() + "/" + file;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const audio::Handle source = audio::streamCreateFile(path, audio::kDecode);
        const audio::Handle h = audio::tempoCreate(source, audio::kDecode | audio::kFreeSource);
        audio::channelSetAttribute(h, audio::Attrib::kTempo, 50.0f);
        drain(h);
        frames += audio::channelGetLength(h) / 8;
        audio::streamFree(h);
    }
    reportRate(state, frames);
}
BENCHMARK_CAPTURE(BM_TempoStream, wav, "bench.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TempoStream, flac, "bench.flac")->Unit(benchmark::kMillisecond);

// The update thread's refill of a playing tempo stream, run here on the benchmark thread:
// decode, SoundTouch (tempo +50 when the argument is 1, pass-through at 0), the rate stage,
// an empty DSP chain, volume and the playback buffer, which is emptied as the device would.
void BM_UpdatePull(benchmark::State& state) {
    ensureLayer();
    using namespace audio::detail;
    layer().updater.stop();  // this thread does the refills instead
    const std::string path = mediaFolder() + "/bench.flac";
    std::vector<float> device(44100 * 2);
    std::int64_t frames = 0;
    for (auto _ : state) {
        const audio::Handle source = audio::streamCreateFile(path, audio::kDecode);
        const audio::Handle h = audio::tempoCreate(source, audio::kFreeSource);
        if (state.range(0)) audio::channelSetAttribute(h, audio::Attrib::kTempo, 50.0f);
        auto channel = layer().find(h);
        Playback* pb = channel->playback();
        mixer::detach(pb);
        pb->playing = true;
        while (pb->endIndex == UINT64_MAX) {
            channel->refill(44100, 44100);
            pb->ring.mixInto(device.data(), 44100);
        }
        frames += channel->lengthFrames();
        audio::streamFree(h);
    }
    layer().updater.start(44100);
    reportRate(state, frames);
}
BENCHMARK(BM_UpdatePull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a call of the control thread (a seek, a stop, removing a DSP) costs while the update
// thread refills a 5 s playback buffer after a seek: a tempo stream at +50 over FLAC, so that
// the refill decodes and stretches 7.5 s of the file. The argument pairs are (call, state):
// state 1 times the call as soon as that refill is under way, state 0 times the same call on
// a paused stream, where no refill runs (the call's own cost). Manual time: only the call.
enum ControlCall { kSeek, kStop, kRemoveDsp };

void BM_ControlCallDuringRefill(benchmark::State& state) {
    ensureLayer();
    const auto call = static_cast<ControlCall>(state.range(0));
    const bool duringRefill = state.range(1) != 0;
    const int savedBuffer = audio::getConfig(audio::Config::kBufferMs);
    audio::setConfig(audio::Config::kBufferMs, 5000);
    const audio::Handle source = audio::streamCreateFile(mediaFolder() + "/bench.flac", audio::kDecode);
    const audio::Handle h = audio::tempoCreate(source, audio::kFreeSource);
    if (!h) state.SkipWithError("cannot open");
    audio::channelSetAttribute(h, audio::Attrib::kTempo, 50.0f);
    // The first DSP pass after `armed` is set tells that a refill has started. (Statics: a
    // pass may still be running when the stream is freed.)
    static std::atomic<bool> armed{false}, refilling{false};
    audio::channelSetDsp(h, [](float*, int, int) {
        if (armed.exchange(false)) refilling = true;
    }, 0);
    const std::int64_t tenSeconds = audio::channelSeconds2Bytes(h, 10.0);
    audio::channelPlay(h, false);
    if (!duringRefill) audio::channelPause(h);
    for (auto _ : state) {
        // Untimed: start over at 0 (a fresh 5 s refill when playing) and wait for it to run.
        audio::channelSetPosition(h, 0, audio::kPosFlush);
        if (duringRefill && call == kStop) audio::channelPlay(h, false);
        audio::Handle dsp = 0;
        if (call == kRemoveDsp) dsp = audio::channelSetDsp(h, [](float*, int, int) {}, 1);
        if (duringRefill) {
            refilling = false;
            armed = true;
            while (!refilling) std::this_thread::yield();
        }
        const auto start = std::chrono::steady_clock::now();
        switch (call) {
            case kSeek: audio::channelSetPosition(h, tenSeconds, audio::kPosFlush); break;
            case kStop: audio::channelStop(h); break;
            case kRemoveDsp: audio::channelRemoveDsp(h, dsp); break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    audio::streamFree(h);
    audio::setConfig(audio::Config::kBufferMs, savedBuffer);
}
BENCHMARK(BM_ControlCallDuringRefill)
    ->ArgsProduct({{kSeek, kStop, kRemoveDsp}, {0, 1}})
    ->ArgNames({"call", "refill"})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
