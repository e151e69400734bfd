#include "tempo/stretch_kit.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace tempo {
namespace {

using RB = RubberBand::RubberBandStretcher;
constexpr int kRetrieveFrames = 4096;

}  // namespace

StretchKit::StretchKit() = default;
StretchKit::~StretchKit() = default;

bool StretchKit::configure(int rate, int channels, int preset) {
    release();
    channels_ = channels;
    RB::Options options = RB::OptionProcessRealTime | RB::OptionEngineFiner;
    if (preset == 1) options |= RB::OptionWindowShort;
    try {
        stretcher_ = std::make_unique<RB>(static_cast<std::size_t>(rate), static_cast<std::size_t>(channels), options);
        stretcher_->setMaxProcessSize(kMaxBlock);
    } catch (...) {
        stretcher_.reset();
        return false;
    }
    // Rubber Band holds back about (1 + 1 / speed) start delays; the settings go down to speed
    // 0.25, so the cushion is five and a half.
    const int delay = static_cast<int>(stretcher_->getStartDelay());
    cushion_ = delay * 11 / 2;
    ring_.allocate(static_cast<std::size_t>(cushion_ + kMaxOutput + kRetrieveFrames), channels);
    planar_.assign(static_cast<std::size_t>(kRetrieveFrames) * channels, 0.0f);
    planarPtr_.resize(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) planarPtr_[c] = planar_.data() + static_cast<std::size_t>(c) * kRetrieveFrames;
    silence_.assign(static_cast<std::size_t>(kMaxBlock), 0.0f);
    silencePtr_.assign(static_cast<std::size_t>(channels), silence_.data());
    interleaved_.assign(static_cast<std::size_t>(kRetrieveFrames) * channels, 0.0f);
    return true;
}

void StretchKit::release() {
    stretcher_.reset();
    ring_.release();
    planar_ = {};
    interleaved_ = {};
    silence_ = {};
}

void StretchKit::reset() {
    if (!stretcher_) return;
    stretcher_->reset();
    stretcher_->setTimeRatio(1.0);
    draining_ = false;
    // The start pad makes the first real frame come out whole; what it produces (the start
    // delay) is dropped as it comes.
    for (int left = static_cast<int>(stretcher_->getPreferredStartPad()); left > 0;) {
        const int n = std::min(left, kMaxBlock);
        stretcher_->process(silencePtr_.data(), static_cast<std::size_t>(n), false);
        left -= n;
    }
    toDrop_ = static_cast<int>(stretcher_->getStartDelay());
    ring_.clear();
    ring_.pushSilence(static_cast<std::size_t>(cushion_));
    owed_ = cushion_;
    retrieveAll();
}

void StretchKit::setTranspose(float semitones, float tonalityLimit) {
    tonalityLimit_ = tonalityLimit;
    if (!stretcher_) return;
    stretcher_->setPitchScale(std::pow(2.0, semitones / 12.0));
    stretcher_->setFormantOption(tonalityLimit > 0.0f ? RB::OptionFormantPreserved : RB::OptionFormantShifted);
}

void StretchKit::retrieveAll() {
    while (ring_.space() > 0) {
        const int available = stretcher_->available();
        if (available <= 0) return;
        const int want = std::min({available, kRetrieveFrames, static_cast<int>(ring_.space()) + toDrop_});
        const int got = static_cast<int>(stretcher_->retrieve(planarPtr_.data(), static_cast<std::size_t>(want)));
        if (got <= 0) return;
        const int skip = std::min(got, toDrop_);
        toDrop_ -= skip;
        const int keep = got - skip;
        for (int i = 0; i < keep; ++i)
            for (int c = 0; c < channels_; ++c)
                interleaved_[static_cast<std::size_t>(i) * channels_ + c] = planarPtr_[c][skip + i];
        ring_.push(interleaved_.data(), static_cast<std::size_t>(keep));
    }
}

void StretchKit::process(const float* const* in, int n, float* out, int m) {
    if (stretcher_ && n > 0) {
        stretcher_->setTimeRatio(static_cast<double>(m) / n);
        stretcher_->process(in, static_cast<std::size_t>(n), false);
        owed_ += m;
        retrieveAll();
    }
    owed_ -= m;
    const std::size_t got = ring_.pop(out, static_cast<std::size_t>(m));
    // Only past what the cushion covers: silence rather than a short count.
    std::fill(out + got * channels_, out + static_cast<std::size_t>(m) * channels_, 0.0f);
}

int StretchKit::drain(float* out, int maxFrames) {
    if (!stretcher_) return 0;
    draining_ = true;
    // Silence pushes out what the stretcher holds; exactly what every process() call asked for
    // comes out, so the length is that of the input at the speeds it was given.
    while (static_cast<long long>(ring_.size()) < owed_ && ring_.space() >= static_cast<std::size_t>(kMaxOutput)) {
        stretcher_->process(silencePtr_.data(), kMaxBlock, false);
        retrieveAll();
    }
    const int n = static_cast<int>(std::min<long long>({owed_, maxFrames, static_cast<long long>(ring_.size())}));
    ring_.pop(out, static_cast<std::size_t>(n));
    owed_ -= n;
    return n;
}

}  // namespace tempo
