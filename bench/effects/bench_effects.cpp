// What the effect chain costs while music plays: every processor alone and the whole chain
// with everything on, on stereo 44.1 kHz in 10 ms buffers (the audio layer's usual size).
// The "x_realtime" counter is seconds of audio processed per CPU second; compare_ffmpeg.sh
// runs the same work through FFmpeg's filters for the ratio (target: 3x FFmpeg).
#include "effects/convolution.h"
#include "effects/dsp_chain.h"
#include "effects/effect_values.h"
#include "player/effect_walk.h"
#include "effects/spatial_audio.h"
#include "storage/settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441;
constexpr int kSeconds = 1;

using effects::ChainSlot;

// One second of a wide, loud mix: two tones and noise, different on each side, around -6 dBFS
// peaks so the compressor is working.
const std::vector<float>& music() {
    static const std::vector<float> buf = [] {
        std::vector<float> b(2 * kRate * kSeconds);
        std::mt19937 gen(1);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (int n = 0; n < kRate * kSeconds; ++n) {
            const float t = static_cast<float>(n) / kRate;
            const float tone = 0.2f * std::sin(2.0f * static_cast<float>(M_PI) * 220.0f * t);
            b[2 * n] = tone + 0.15f * std::sin(2.0f * static_cast<float>(M_PI) * 660.0f * t) + noise(gen);
            b[2 * n + 1] = tone + noise(gen);
        }
        return b;
    }();
    return buf;
}

void prepareSettings(int reverbKind, float centerCancel) {
    storage::resetSettingsForTests();
    effects::effectValues().resetToDefaults();
    storage::settings().effects.reverbAlgorithm = reverbKind;
    effects::setEffectValue(effects::kIdCenterCancel, centerCancel);
    effects::setEffectValue(effects::kIdEqBass, 4.0f);
    effects::setEffectValue(effects::kIdEqTreble, -3.0f);
    effects::setEffectValue(effects::kIdStereoWidth, 140.0f);
    effects::volumeStateChanged(0.8f, false);
}

// `between` runs after each buffer (as the gap between two device callbacks would).
void runOver(benchmark::State& state, const std::vector<audio::DspProc>& procs, const std::function<void()>& between = {}) {
    std::vector<float> work = music();
    for (auto _ : state) {
        state.PauseTiming();
        work = music();
        state.ResumeTiming();
        for (int at = 0; at < kRate * kSeconds; at += kBlock) {
            for (const audio::DspProc& proc : procs) proc(work.data() + 2 * at, kBlock, 2);
            if (between) between();
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

void Processor(benchmark::State& state, ChainSlot slot, int reverbKind, float centerCancel) {
    prepareSettings(reverbKind, centerCancel);
    runOver(state, {effects::makeSlotProc(slot, kRate)});
}

void FullChain(benchmark::State& state, int reverbKind, float centerCancel) {
    prepareSettings(reverbKind, centerCancel);
    std::vector<audio::DspProc> procs;
    for (ChainSlot slot : {ChainSlot::kReverb, ChainSlot::kEcho, ChainSlot::kEq, ChainSlot::kCompressor, ChainSlot::kStereoWidth, ChainSlot::kCenterCancel,
                           ChainSlot::kVolume})
        procs.push_back(effects::makeSlotProc(slot, kRate));
    runOver(state, procs);
}

// Convolution reverb with a decaying stereo noise impulse response of `seconds`, at mix 50.
// The later partitions run on the convolver's worker thread: the time counted is the whole
// process's CPU time, and after each buffer the worker is let catch up, so that every output
// block has its full share (late_blocks stays 0) although the audio runs faster than real time.
void Convolution(benchmark::State& state, double seconds) {
    prepareSettings(0, 0.0f);
    const int frames = static_cast<int>(seconds * kRate);
    effects::ImpulseResponse ir;
    std::mt19937 gen(2);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (int n = 0; n < frames; ++n) {
        const float decay = std::exp(-6.9f * static_cast<float>(n) / static_cast<float>(frames));
        ir.left.push_back(noise(gen) * decay);
        ir.right.push_back(noise(gen) * decay);
    }
    effects::convolver().setImpulseResponse(ir);
    runOver(state, {effects::makeSlotProc(ChainSlot::kConvolution, kRate)}, [] { effects::convolver().waitForWorker(); });
    state.counters["late_blocks"] = static_cast<double>(effects::convolver().lateBlocks());
    effects::convolver().setImpulseResponse({});
}

// 3D audio, binaural (layout 0) or 5.1 with the rear speaker (layout 1).
void Spatial(benchmark::State& state, int layout) {
    prepareSettings(0, 0.0f);
    effects::setEffectValue(effects::kId3dMode, static_cast<float>(layout));
    if (!effects::spatialRenderer().start(kRate)) {
        state.SkipWithError(effects::spatialRenderer().errorText().c_str());
        return;
    }
    runOver(state, {effects::makeSlotProc(ChainSlot::kSpatial, kRate)});
}

}  // namespace

BENCHMARK_CAPTURE(Convolution, Ir3s, 3.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Convolution, Ir30s, 30.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Spatial, Binaural, 0);
BENCHMARK_CAPTURE(Spatial, Surround51, 1);

BENCHMARK_CAPTURE(Processor, Freeverb, ChainSlot::kReverb, 1, 0.0f);
BENCHMARK_CAPTURE(Processor, Dx8Reverb, ChainSlot::kReverb, 2, 0.0f);
BENCHMARK_CAPTURE(Processor, I3dl2Reverb, ChainSlot::kReverb, 3, 0.0f);
BENCHMARK_CAPTURE(Processor, Echo, ChainSlot::kEcho, 0, 0.0f);
BENCHMARK_CAPTURE(Processor, ThreeBandEq, ChainSlot::kEq, 0, 0.0f);
BENCHMARK_CAPTURE(Processor, Compressor, ChainSlot::kCompressor, 0, 0.0f);
BENCHMARK_CAPTURE(Processor, StereoWidth, ChainSlot::kStereoWidth, 0, 0.0f);
BENCHMARK_CAPTURE(Processor, CenterCancelNarrow, ChainSlot::kCenterCancel, 0, -50.0f);
BENCHMARK_CAPTURE(Processor, CenterCancelSpectral, ChainSlot::kCenterCancel, 0, 50.0f);
BENCHMARK_CAPTURE(Processor, VolumeStage, ChainSlot::kVolume, 0, 0.0f);

// Everything on: reverb + echo + EQ (preamp and three bands) + compressor + width + center
// cancel + volume. Center cancel at 0 (its default) does nothing; at +50 it runs the spectral
// processor.
BENCHMARK_CAPTURE(FullChain, Freeverb_CenterCancelOff, 1, 0.0f);
BENCHMARK_CAPTURE(FullChain, Freeverb_CenterCancelNarrow, 1, -50.0f);
BENCHMARK_CAPTURE(FullChain, Freeverb_CenterCancelSpectral, 1, 50.0f);
BENCHMARK_CAPTURE(FullChain, Dx8_CenterCancelNarrow, 2, -50.0f);
BENCHMARK_CAPTURE(FullChain, I3dl2_CenterCancelNarrow, 3, -50.0f);

BENCHMARK_MAIN();
