// What recording costs. Each encoder path (the audio layer's sink: resampler, FIFO, FFmpeg's
// encoder and muxer) encodes the same 60 s of stereo float samples as the ffmpeg tool given
// them raw (`ffmpeg -f f32le -i ... -c:a X`), both timed in CPU seconds in the same run; and the
// recording tap (a copy into the writer's ring) against the chain it sits in: the effect block
// alone, and the update thread's whole refill of files made from the same samples.
// "x_realtime" is seconds of audio per CPU second; compare.sh prints the ratios and shares.
#include "audio/channel.h"
#include "audio/encoder.h"
#include "audio/encoder_sink.h"
#include "audio/layer.h"
#include "audio/mixer.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "storage/settings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The effect block that the tap was first measured against: echo, EQ, compressor and stereo
// width at their default values, then the volume stage, on 1024 frames already in memory. It
// leaves out everything a refill step does before the effects (decoding, tempo, the rate
// stage), so it is the smallest chain the tap can sit in.
void effectBlock(benchmark::State& state) {
    storage::resetSettingsForTests();
    effects::effectValues().resetToDefaults();
    effects::volumeStateChanged(0.8f, false);
    std::vector<audio::DspProc> procs;
    for (auto slot : {effects::ChainSlot::kEcho, effects::ChainSlot::kEq, effects::ChainSlot::kCompressor,
                      effects::ChainSlot::kStereoWidth, effects::ChainSlot::kVolume})
        procs.push_back(effects::makeSlotProc(slot, kRate));
    const std::vector<float>& in = samples();
    std::vector<float> work(2 * kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy(in.begin() + at, in.begin() + at + work.size(), work.begin());
        at = (at + work.size()) % (in.size() - work.size());
        for (const auto& p : procs) p(work.data(), kBlock, 2);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate * state.iterations(), benchmark::Counter::kIsRate);
}

// The chain a recording really sits in: the update thread's refill of the output stream, run
// here on the benchmark thread. Each 1024-frame chunk is decoded from the file, goes through
// the tempo stream (at tempo 0 it passes frames straight on), the rate stage, the effect chain
// as a user with default settings has it (the volume stage alone), the stream's volume and
// the playback buffer. With `tapped`, a recording is attached as the recorder attaches it
// (a DSP entry just before the volume stage), its writer encoding WAV meanwhile.
//
// One iteration is one update period's refill (4 chunks); between iterations, untimed, the
// playback buffer is emptied and the writer gets a few milliseconds, as between two periods.
struct RefillCase {
    const char* name;
    const char* file;  // one of kChainFiles
    float tempo;
};
const RefillCase kRefills[] = {
    {"flac", "chain.flac", 0.0f},
    {"mp3", "chain.mp3", 0.0f},
    {"flac_tempo+50", "chain.flac", 50.0f},
};
constexpr int kRefillChunks = 4;
// 400 periods of 4096 frames stay within the minute of samples even at tempo +50, so no
// iteration meets the end.
constexpr int kRefillIterations = 400;
// Chunks the tap alone copies between two turns of the writer: 3 s, half the ring.
constexpr int kTapBurst = 128;

// chain.flac and chain.mp3 in the scratch place, encoded by the ffmpeg tool from samples() once.
const char* const kChainFiles[] = {"chain.flac", "chain.mp3"};

void makeChainFiles() {
    static const bool made = [] {
        const std::string raw = scratch("chain.f32");
        if (FILE* f = std::fopen(raw.c_str(), "wb")) {
            std::fwrite(samples().data(), sizeof(float), samples().size(), f);
            std::fclose(f);
        }
        for (const char* file : kChainFiles) {
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f f32le -ar 44100 -ac 2 -i " +
                                        raw + " -b:a 192k " + scratch(file);
            if (std::system(command.c_str()) != 0) std::abort();
        }
        ::unlink(raw.c_str());
        return true;
    }();
    (void)made;
}

// The recording (16-bit stereo WAV at `path`) holds every frame fed: none was dropped by a
// full ring, so each timed copy was a real one. The file is removed.
void checkRecorded(benchmark::State& state, const std::string& path, std::int64_t frames) {
    struct stat st {};
    const bool read = ::stat(path.c_str(), &st) == 0;
    ::unlink(path.c_str());
    // The header: RIFF, fmt and FFmpeg's LIST chunk naming itself.
    const std::int64_t header = read ? st.st_size - frames * 4 : -1;
    if (header < 44 || header > 256) state.SkipWithError("the recording missed frames");
}

void ensureLayer() {
    static const bool ready = [] {
        audio::init(0, kRate);
        audio::detail::layer().updater.stop();  // this thread does the refills
        return true;
    }();
    (void)ready;
}

// Time spent between two points of the chain, over every chunk.
struct Between {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::duration total {};
    std::int64_t chunks = 0;
};

void refillChain(benchmark::State& state, const RefillCase& c, bool tapped) {
    makeChainFiles();
    ensureLayer();
    storage::resetSettingsForTests();
    effects::effectValues().resetToDefaults();
    const audio::Handle source = audio::streamCreateFile(scratch(c.file), audio::kDecode);
    const audio::Handle h = source ? audio::tempoCreate(source, audio::kFreeSource) : 0;
    if (h == 0) {
        state.SkipWithError("the stream did not open");
        return;
    }
    audio::channelSetAttribute(h, audio::Attrib::kTempo, c.tempo);
    effects::applyEffectChain(h);
    auto channel = audio::detail::layer().find(h);
    audio::detail::Playback* pb = channel->playback();
    audio::detail::mixer::detach(pb);
    pb->playing = true;
    // Two time stamps enclose the tap's place, just before the volume stage: the first runs
    // before the tap (a higher priority), the second after it (the same priority, set later).
    // Without the tap they time only themselves, so the difference of the two runs is the tap
    // in place, with the caches as the chain leaves them.
    constexpr int kTapPriority = effects::kVolumeStagePriority + 1;
    auto between = std::make_shared<Between>();
    audio::channelSetDsp(h, [between](float*, int, int) { between->start = std::chrono::steady_clock::now(); },
                         kTapPriority + 1);
    audio::Handle encoder = 0;
    const std::string out = scratch("tap.wav");
    if (tapped) {
        audio::EncoderOptions options;
        options.tapPriority = kTapPriority;
        encoder = audio::encodeStartFd(h, ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), options);
        if (encoder == 0) {
            state.SkipWithError("the recording did not start");
            audio::streamFree(h);
            return;
        }
    }
    audio::channelSetDsp(
        h,
        [between](float*, int, int) {
            between->total += std::chrono::steady_clock::now() - between->start;
            ++between->chunks;
        },
        kTapPriority);
    for (auto _ : state) {
        channel->refill(kRate, kRefillChunks * kBlock);
        state.PauseTiming();
        pb->ring.flush();
        usleep(5000);
        state.ResumeTiming();
    }
    const bool complete = pb->endIndex == UINT64_MAX;
    if (encoder) audio::encodeStop(encoder);
    effects::removeEffectChain(h);
    audio::streamFree(h);
    if (!complete) state.SkipWithError("the file ended before the last iteration");
    state.counters["between_ns"] =
        std::chrono::duration<double, std::nano>(between->total).count() / static_cast<double>(between->chunks);
    if (tapped) checkRecorded(state, out, state.iterations() * kRefillChunks * kBlock);
}

// The tap alone on the same samples: the copy of one 1024-frame chunk into the writer's ring
// through the DSP entry the recorder attaches, from a buffer the chain has just processed
// (hot in the cache, as in a refill), the writer draining the ring meanwhile.
void tapAlone(benchmark::State& state) {
    ensureLayer();
    const std::string out = scratch("tap.wav");
    int error = 0;
    auto encoder = audio::detail::Encoder::start(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                                                 audio::EncoderOptions {}, kRate, 2, error);
    const audio::DspProc tap = encoder->tapProc();
    const std::vector<float>& in = samples();
    std::vector<float> work(in.begin(), in.begin() + 2 * kBlock);
    std::size_t at = 0;
    std::int64_t fed = 0;
    for (auto _ : state) {
        tap(work.data(), kBlock, 2);
        benchmark::ClobberMemory();
        // Three seconds at a time, then fresh samples and the writer's turn: every copy is a
        // real one, none is refused by a full ring.
        if (++fed % kTapBurst == 0) {
            state.PauseTiming();
            at = (at + work.size()) % (in.size() - work.size());
            std::copy(in.begin() + at, in.begin() + at + work.size(), work.begin());
            usleep(60 * 1000);
            state.ResumeTiming();
        }
    }
    encoder->finish();
    checkRecorded(state, out, state.iterations() * kBlock);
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
    benchmark::RegisterBenchmark("Chain/effect_block", effectBlock)->Unit(benchmark::kMicrosecond);
    // Fixed counts: the writer's turns are not timed, so an open-ended run would take minutes.
    for (const RefillCase& c : kRefills)
        for (const bool tapped : {false, true})
            benchmark::RegisterBenchmark((std::string("Refill/") + c.name + (tapped ? "/with_tap" : "/without_tap")).c_str(),
                                         refillChain, c, tapped)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(kRefillIterations);
    benchmark::RegisterBenchmark("Tap/feed_1024_frames", tapAlone)
        ->Unit(benchmark::kNanosecond)
        ->Iterations(kTapBurst * 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* file : kChainFiles) ::unlink(scratch(file).c_str());
    return 0;
}
