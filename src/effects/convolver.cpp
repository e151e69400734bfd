#include "effects/convolver.h"

#include "effects/convolution_segment.h"
#include "effects/convolver_tail.h"
#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace effects {

namespace {

constexpr int kB = Convolver::kBlock;

}  // namespace

// The transformed impulse response: the head's run first, then the worker's.
struct Convolver::Spectra {
    int partitions = 0;
    std::vector<SegmentSpectra> runs;
};

// Everything process() and the worker touch, built whole on the UI thread.
struct Convolver::State {
    std::shared_ptr<const Spectra> ir;  // first: outlives the convolvers that read it
    bool crossfade;                     // from the state playing, rather than afresh
    SegmentConvolver head;
    FftwFloats input[2], output[2], tail[2], result[2];
    int fill = 0;
    // Frames processed since this state started, counted up to 2B: the input before the start
    // is unknown (taken as silence), so the first wet block begins abruptly; it fades in over
    // that block, while the state it replaces fades out.
    int started = 0;
    std::int64_t blocks = 0;
    std::unique_ptr<ConvolverTail> rest;  // null when the head holds the whole response

    State(std::shared_ptr<const Spectra> spectra, bool fromPlaying)
        : ir(std::move(spectra)), crossfade(fromPlaying), head(ir->runs.front()) {
        for (int c = 0; c < 2; ++c) {
            input[c] = fftwFloats(kB);
            output[c] = fftwFloats(kB);
            tail[c] = fftwFloats(kB);
            result[c] = fftwFloats(2 * kB);
        }
        if (ir->runs.size() > 1) {
            std::vector<const SegmentSpectra*> later;
            for (std::size_t i = 1; i < ir->runs.size(); ++i) later.push_back(&ir->runs[i]);
            rest = std::make_unique<ConvolverTail>(later, kB);
        }
    }

    // Feeds `frames` interleaved stereo frames and writes the wet signal heard with them.
    // `wake` is set when the worker has a block to compute; `late` counts missing shares.
    void convolve(const float* in, int frames, float* wetL, float* wetR, bool& wake, std::atomic<std::uint64_t>& late) {
        for (int at = 0; at < frames;) {
            const int n = std::min(frames - at, kB - fill);
            float* inL = input[0].get() + fill;
            float* inR = input[1].get() + fill;
            const float* outL = output[0].get() + fill;
            const float* outR = output[1].get() + fill;
            for (int i = 0; i < n; ++i) {
                inL[i] = in[2 * (at + i)];
                inR[i] = in[2 * (at + i) + 1];
                wetL[at + i] = outL[i];
                wetR[at + i] = outR[i];
            }
            fill += n;
            at += n;
            if (fill == kB) {
                runBlock(wake, late);
                fill = 0;
            }
        }
    }

    void runBlock(bool& wake, std::atomic<std::uint64_t>& late) {
        const float* in[2] = {input[0].get(), input[1].get()};
        float* out[2] = {result[0].get(), result[1].get()};
        head.run(in, out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kB; ++i) {
                output[c][i] = tail[c][i] + out[c][i];
                tail[c][i] = out[c][kB + i];
            }
        if (rest) {
            wake = rest->push(blocks, in[0], in[1]) || wake;
            if (!rest->addOutput(blocks, output[0].get(), output[1].get())) late.fetch_add(1, std::memory_order_relaxed);
        }
        ++blocks;
    }
};

Convolver::Convolver() = default;

Convolver::~Convolver() {
    if (worker_.joinable()) {
        stop_ = true;
        wakeWorker();
        worker_.join();
    }
    std::unordered_set<State*> all = {published_.load(), live_.load(), fading_.load()};
    for (const Retired& r : retired_) all.insert(r.state);
    for (State* s : all) delete s;
}

int Convolver::partitions() const { return spectra_ ? spectra_->partitions : 0; }

void Convolver::setImpulseResponse(const ImpulseResponse& ir) {
    const int frames = std::min(ir.frames(), static_cast<int>(ir.right.size()));
    if (frames <= 0) {
        spectra_.reset();
        publish(nullptr);
        return;
    }
    auto spectra = std::make_shared<Spectra>();
    spectra->partitions = (frames + kB - 1) / kB;
    const std::vector<SegmentLayout> layout = segmentLayout(frames, kB, kHeadPartitions, kLargestPartition);
    spectra->runs.reserve(layout.size());
    for (const SegmentLayout& l : layout) spectra->runs.emplace_back(l, ir.left, ir.right);
    spectra_ = std::move(spectra);
    publish(new State(spectra_, true));
}

void Convolver::prepare(int sampleRate) {
    if (sampleRate > 0) streamRate_ = sampleRate;
    publish(spectra_ ? new State(spectra_, false) : nullptr);
}

void Convolver::publish(State* next) {
    if (next && next->rest && !worker_.joinable()) worker_ = std::thread([this] { runWorker(); });
    State* old = published_.exchange(next);
    {
        std::lock_guard<std::mutex> guard(retiredLock_);
        if (old) retired_.push_back({old, passes_.load(), false, 0});
    }
    collectRetired();
}

void Convolver::collectRetired() {
    std::vector<State*> unused;
    {
        std::lock_guard<std::mutex> guard(retiredLock_);
        const std::uint64_t pass = passes_.load();
        auto keep = std::partition(retired_.begin(), retired_.end(), [&](Retired& r) {
            // A call that could have taken the state up before it was unpublished has ended
            // (the count was even then, or has moved on since) ...
            if (r.pass % 2 == 1 && r.pass == pass) return true;
            // ... and it has stopped playing it ...
            if (!r.unused) {
                if (r.state == live_.load() || r.state == fading_.load()) return true;
                r.unused = true;
                r.workerPass = workerPasses_.load();
            }
            // ... and so has every worker pass that could have found it playing.
            return r.workerPass % 2 == 1 && r.workerPass == workerPasses_.load();
        });
        for (auto it = keep; it != retired_.end(); ++it) unused.push_back(it->state);
        retired_.erase(keep, retired_.end());
    }
    for (State* s : unused) delete s;
}

bool Convolver::adopt() {
    State* want = published_.load();
    State* live = live_.load(std::memory_order_relaxed);
    if (want == live) return false;
    State* fading = fading_.load(std::memory_order_relaxed);
    if (!want || !want->crossfade || !live) {
        fading_.store(nullptr);
        live_.store(want);
    } else if (live->started <= kB) {
        live_.store(want);  // not heard yet: replaced outright
    } else if (!fading && live->started >= 2 * kB) {
        fading_.store(live);
        live_.store(want);
        return false;
    } else {
        return false;  // the running crossfade ends first
    }
    return true;
}

void Convolver::process(float* buffer, int frames, int channels, float mixPercent, float gainDb) {
    if (channels != 2 || frames <= 0) return;
    passes_.fetch_add(1);  // odd while this call runs
    bool wake = adopt();
    State* live = live_.load(std::memory_order_relaxed);
    if (live) {
        FlushDenormals flush;
        const float wet = std::clamp(mixPercent / 100.0f, 0.0f, 1.0f);
        const float dry = 1.0f - wet;
        const float wetGain = std::pow(10.0f, gainDb / 20.0f) * wet;
        float* liveL = wet_[0].data();
        float* liveR = wet_[1].data();
        float* oldL = wet_[2].data();
        float* oldR = wet_[3].data();
        for (int at = 0; at < frames; at += kChunk) {
            const int n = std::min(kChunk, frames - at);
            float* b = buffer + static_cast<std::size_t>(at) * 2;
            State* fading = fading_.load(std::memory_order_relaxed);
            live->convolve(b, n, liveL, liveR, wake, late_);
            if (fading) fading->convolve(b, n, oldL, oldR, wake, late_);
            // With no wet share the samples stay exactly as they were; the blocks still run,
            // so raising the mix later is heard with the room already filled.
            if (wet > 0.0f && live->started >= 2 * kB) {
                for (int i = 0; i < n; ++i) {
                    b[2 * i] = wetGain * liveL[i] + dry * b[2 * i];
                    b[2 * i + 1] = wetGain * liveR[i] + dry * b[2 * i + 1];
                }
            } else if (wet > 0.0f) {
                for (int i = 0; i < n; ++i) {
                    const float in = std::clamp((live->started + i - kB) * (1.0f / kB), 0.0f, 1.0f);
                    const float out = fading ? 1.0f - in : 0.0f;
                    const float l = in * liveL[i] + (fading ? out * oldL[i] : 0.0f);
                    const float r = in * liveR[i] + (fading ? out * oldR[i] : 0.0f);
                    b[2 * i] = wetGain * l + dry * b[2 * i];
                    b[2 * i + 1] = wetGain * r + dry * b[2 * i + 1];
                }
            }
            live->started = std::min(2 * kB, live->started + n);
            if (fading && live->started >= 2 * kB) {
                fading_.store(nullptr);
                wake = true;  // the worker frees it
            }
        }
    }
    if (wake) wakeWorker();
    passes_.fetch_add(1);
}

void Convolver::wakeWorker() {
    wake_.fetch_add(1);
    wake_.notify_one();
}

void Convolver::waitForWorker() {
    for (;;) {
        bool caughtUp = true;
        for (State* s : {live_.load(), fading_.load()})
            if (s && s->rest && !s->rest->caughtUp()) caughtUp = false;
        if (caughtUp) return;
        const std::uint32_t passes = drained_.load();
        wakeWorker();
        drained_.wait(passes);
    }
}

void Convolver::runWorker() {
    std::uint32_t seen = wake_.load();
    while (!stop_.load()) {
        workerPasses_.fetch_add(1);  // odd while it may hold a state
        for (State* s : {live_.load(), fading_.load()})
            if (s && s->rest) {
                FlushDenormals flush;
                s->rest->drain();
            }
        workerPasses_.fetch_add(1);
        drained_.fetch_add(1);
        drained_.notify_all();
        collectRetired();
        wake_.wait(seen);
        seen = wake_.load();
    }
}

}  // namespace effects
