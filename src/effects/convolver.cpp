#include "effects/convolver.h"

#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace effects {

namespace {

constexpr int kB = Convolver::kBlock;
constexpr int kN = Convolver::kFft;
constexpr int kBins = Convolver::kBins;
// Spectra are stored split into real and imaginary arrays, each padded to a multiple of eight
// floats so the multiply-add loop runs in whole vectors (the padding stays zero).
constexpr int kStride = (kBins + 7) / 8 * 8;

struct Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// Made once, on the UI thread (the FFTW planner is not thread-safe; executing a plan on other
// arrays of the same alignment is). FFTW_ESTIMATE plans in milliseconds.
const Plans& plans() {
    static std::mutex lock;
    static Plans shared;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared.forward) {
        FftwFloats time = fftwFloats(kN);
        FftwFloats spectrum = fftwFloats(2 * kBins);
        auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.get());
        shared.forward = fftwf_plan_dft_r2c_1d(kN, time.get(), bins, FFTW_ESTIMATE);
        shared.inverse = fftwf_plan_dft_c2r_1d(kN, bins, time.get(), FFTW_ESTIMATE);
    }
    return shared;
}

// acc += x * h, complex, over one padded spectrum.
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                 const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm) {
    for (int k = 0; k < kStride; ++k) {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

}  // namespace

// The transformed impulse response: partition j of channel c at re[c] + j * kStride.
struct Convolver::Spectra {
    int partitions = 0;
    FftwFloats re[2], im[2];
};

// Everything process() touches, built whole on the UI thread.
struct Convolver::State {
    std::shared_ptr<const Spectra> ir;
    int partitions = 0;
    FftwFloats historyRe[2], historyIm[2];  // ring of input spectra, like the response
    FftwFloats input[2], output[2], tail[2];
    FftwFloats time = fftwFloats(kN);
    FftwFloats spectrum = fftwFloats(2 * kBins);
    FftwFloats accRe = fftwFloats(kStride), accIm = fftwFloats(kStride);
    int fill = 0;
    int slot = 0;
    // Frames processed since this state started, counted up to 2B: the input before the start
    // counts as silence, so the first wet block begins abruptly; it fades in over that block.
    int started = 0;
    Plans plan = plans();

    explicit State(std::shared_ptr<const Spectra> spectra) : ir(std::move(spectra)), partitions(ir->partitions) {
        const std::size_t ring = static_cast<std::size_t>(partitions) * kStride;
        for (int c = 0; c < 2; ++c) {
            historyRe[c] = fftwFloats(ring);
            historyIm[c] = fftwFloats(ring);
            input[c] = fftwFloats(kB);
            output[c] = fftwFloats(kB);
            tail[c] = fftwFloats(kB);
        }
    }
    fftwf_complex* bins() { return reinterpret_cast<fftwf_complex*>(spectrum.get()); }
};

Convolver::Convolver() { plans(); }

Convolver::~Convolver() {
    delete state_.exchange(nullptr);
    for (auto& [state, pass] : retired_) delete state;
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
    const std::size_t size = static_cast<std::size_t>(spectra->partitions) * kStride;
    FftwFloats time = fftwFloats(kN);
    FftwFloats spectrum = fftwFloats(2 * kBins);
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.get());
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& samples = c == 0 ? ir.left : ir.right;
        spectra->re[c] = fftwFloats(size);
        spectra->im[c] = fftwFloats(size);
        for (int p = 0; p < spectra->partitions; ++p) {
            const int from = p * kB;
            const int count = std::min(kB, frames - from);
            std::fill(time.get(), time.get() + kN, 0.0f);
            std::copy(samples.begin() + from, samples.begin() + from + count, time.get());
            fftwf_execute_dft_r2c(plans().forward, time.get(), bins);
            float* re = spectra->re[c].get() + static_cast<std::size_t>(p) * kStride;
            float* im = spectra->im[c].get() + static_cast<std::size_t>(p) * kStride;
            for (int k = 0; k < kBins; ++k) {
                re[k] = bins[k][0];
                im[k] = bins[k][1];
            }
        }
    }
    spectra_ = std::move(spectra);
    publish(std::make_unique<State>(spectra_));
}

void Convolver::prepare(int sampleRate) {
    if (sampleRate > 0) streamRate_ = sampleRate;
    publish(spectra_ ? std::make_unique<State>(spectra_) : nullptr);
}

void Convolver::publish(std::unique_ptr<State> next) {
    State* old = state_.exchange(next.release());
    if (old) retired_.emplace_back(old, passes_.load());
    collectRetired();
}

void Convolver::collectRetired() {
    // A state replaced while no call ran (even count), or once the count has moved on since,
    // can no longer be in use: a call that starts after the swap reads the new pointer.
    const std::uint64_t now = passes_.load();
    auto done = std::partition(retired_.begin(), retired_.end(),
                               [now](const auto& r) { return r.second % 2 == 1 && r.second == now; });
    for (auto it = done; it != retired_.end(); ++it) delete it->first;
    retired_.erase(done, retired_.end());
}

void Convolver::runBlock(State& s) {
    constexpr float kScale = 1.0f / kN;
    const int P = s.partitions;
    fftwf_complex* bins = s.bins();
    float* time = s.time.get();
    for (int c = 0; c < 2; ++c) {
        std::copy(s.input[c].get(), s.input[c].get() + kB, time);
        std::fill(time + kB, time + kN, 0.0f);
        fftwf_execute_dft_r2c(s.plan.forward, time, bins);
        float* newRe = s.historyRe[c].get() + static_cast<std::size_t>(s.slot) * kStride;
        float* newIm = s.historyIm[c].get() + static_cast<std::size_t>(s.slot) * kStride;
        for (int k = 0; k < kBins; ++k) {
            newRe[k] = bins[k][0];
            newIm[k] = bins[k][1];
        }
        float* accRe = s.accRe.get();
        float* accIm = s.accIm.get();
        std::fill(accRe, accRe + kStride, 0.0f);
        std::fill(accIm, accIm + kStride, 0.0f);
        const float* irRe = s.ir->re[c].get();
        const float* irIm = s.ir->im[c].get();
        // Partition j meets the input spectrum j blocks old: slot, slot - 1, ... around the ring.
        for (int j = 0; j < P; ++j) {
            const int h = s.slot - j < 0 ? s.slot - j + P : s.slot - j;
            const std::size_t at = static_cast<std::size_t>(h) * kStride;
            const std::size_t part = static_cast<std::size_t>(j) * kStride;
            multiplyAdd(accRe, accIm, s.historyRe[c].get() + at, s.historyIm[c].get() + at, irRe + part,
                        irIm + part);
        }
        for (int k = 0; k < kBins; ++k) {
            bins[k][0] = accRe[k];
            bins[k][1] = accIm[k];
        }
        fftwf_execute_dft_c2r(s.plan.inverse, bins, time);
        float* out = s.output[c].get();
        float* tail = s.tail[c].get();
        for (int i = 0; i < kB; ++i) {
            out[i] = tail[i] + time[i] * kScale;
            tail[i] = time[kB + i] * kScale;
        }
    }
    s.slot = s.slot + 1 == P ? 0 : s.slot + 1;
}

void Convolver::process(float* buffer, int frames, int channels, float mixPercent, float gainDb) {
    if (channels != 2 || frames <= 0) return;
    passes_.fetch_add(1);  // odd while this call runs
    State* s = state_.load();
    if (s && s->partitions > 0) {
        FlushDenormals flush;
        const float wet = std::clamp(mixPercent / 100.0f, 0.0f, 1.0f);
        const float dry = 1.0f - wet;
        const float wetGain = std::pow(10.0f, gainDb / 20.0f) * wet;
        for (int at = 0; at < frames;) {
            const int n = std::min(frames - at, kB - s->fill);
            float* b = buffer + static_cast<std::size_t>(at) * 2;
            float* inL = s->input[0].get() + s->fill;
            float* inR = s->input[1].get() + s->fill;
            const float* outL = s->output[0].get() + s->fill;
            const float* outR = s->output[1].get() + s->fill;
            for (int i = 0; i < n; ++i) {
                inL[i] = b[2 * i];
                inR[i] = b[2 * i + 1];
            }
            // With no wet share the samples stay exactly as they were; the blocks still run,
            // so raising the mix later is heard with the room already filled.
            if (wet > 0.0f && s->started >= 2 * kB) {
                for (int i = 0; i < n; ++i) {
                    b[2 * i] = wetGain * outL[i] + dry * inL[i];
                    b[2 * i + 1] = wetGain * outR[i] + dry * inR[i];
                }
            } else if (wet > 0.0f) {
                for (int i = 0; i < n; ++i) {
                    const float fade = std::max(0, s->started + i - kB) * (1.0f / kB);
                    b[2 * i] = wetGain * fade * outL[i] + dry * inL[i];
                    b[2 * i + 1] = wetGain * fade * outR[i] + dry * inR[i];
                }
            }
            s->started = std::min(2 * kB, s->started + n);
            s->fill += n;
            at += n;
            if (s->fill == kB) {
                runBlock(*s);
                s->fill = 0;
            }
        }
    }
    passes_.fetch_add(1);
}

}  // namespace effects
