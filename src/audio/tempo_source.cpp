#include "audio/tempo_source.h"

#include "audio/channel.h"

#include <algorithm>
#include <cmath>

namespace audio::detail {
namespace {

constexpr int kFeedFrames = 2048;  // source frames handed to SoundTouch at a time

}  // namespace

TempoSource::TempoSource(std::shared_ptr<Channel> upstream)
    : upstream_(std::move(upstream)), rate_(upstream_->rate()), channels_(upstream_->channels()),
      tempoFreq_(static_cast<float>(rate_)) {
    touch_.setSampleRate(static_cast<unsigned>(rate_));
    touch_.setChannels(static_cast<unsigned>(channels_));
    input_.resize(static_cast<std::size_t>(kFeedFrames) * channels_);
    position_ = fed_ = upstream_->position();
}

std::int64_t TempoSource::lengthFrames() const { return upstream_->lengthFrames(); }

bool TempoSource::neutral() const {
    return tempo_ == 0.0f && pitch_ == 0.0f && tempoFreq_ == static_cast<float>(rate_);
}

void TempoSource::applySettings() {
    if (!dirty_.exchange(false)) return;
    const double tempo = 1.0 + tempo_ / 100.0;
    const double rate = tempoFreq_ / static_cast<double>(rate_);
    touch_.setTempo(tempo);
    touch_.setRate(rate);
    touch_.setPitchSemiTones(static_cast<double>(pitch_.load()));
    // At an overall rate of exactly 1 the anti-alias filter sits at the Nyquist frequency and
    // changes nothing; it is a quarter of SoundTouch's work, so it only runs when it filters.
    const bool transposing = rate * std::pow(2.0, pitch_ / 12.0) != 1.0;
    touch_.setSetting(SETTING_USE_AA_FILTER, aaFilter_ && transposing ? 1 : 0);
    touch_.setSetting(SETTING_AA_FILTER_LENGTH, aaLength_);
    touch_.setSetting(SETTING_USE_QUICKSEEK, quick_);
    touch_.setSetting(SETTING_SEQUENCE_MS, sequenceMs_);
    touch_.setSetting(SETTING_SEEKWINDOW_MS, seekWindowMs_);
    touch_.setSetting(SETTING_OVERLAP_MS, overlapMs_);
    ratio_ = tempo * rate;
}

int TempoSource::read(float* out, int frames) {
    applySettings();
    if (!engaged_ && neutral()) {
        // Nothing to change and nothing inside SoundTouch: no need to run it.
        const int n = upstream_->pull(out, frames);
        if (n < 0) return -1;
        position_ = fed_ = upstream_->position();
        return n;
    }
    engaged_ = true;
    return readStretched(out, frames);
}

int TempoSource::readStretched(float* out, int frames) {
    int got = 0;
    while (got < frames) {
        const int n = static_cast<int>(
            touch_.receiveSamples(out + static_cast<std::size_t>(got) * channels_, static_cast<unsigned>(frames - got)));
        if (n > 0) {
            got += n;
            continue;
        }
        if (sourceEnded_) {
            if (flushed_) break;
            touch_.flush();
            flushed_ = true;
            continue;
        }
        const int in = upstream_->pull(input_.data(), kFeedFrames);
        if (in < 0) {
            sourceEnded_ = true;
            continue;
        }
        if (in == 0) break;  // the source has nothing yet
        touch_.putSamples(input_.data(), static_cast<unsigned>(in));
        fed_ = upstream_->position();
    }
    // Flushing pads with silence; what lies past the source's end is not part of the media.
    if (flushed_) {
        const double room = std::max(0.0, (fed_ - position_) / ratio_);
        got = std::min(got, static_cast<int>(std::ceil(room)));
        if (got == 0) return -1;
    }
    position_ = std::min(fed_, position_ + got * ratio_);
    return got;
}

bool TempoSource::seek(std::int64_t frame) {
    if (!upstream_->setPosition(frame)) return false;
    touch_.clear();
    engaged_ = false;
    sourceEnded_ = false;
    flushed_ = false;
    position_ = fed_ = static_cast<double>(frame);
    return true;
}

void TempoSource::describe(ChannelInfo& info) const {
    upstream_->describe(info);
    info.type = ChannelType::kTempo;
}

bool TempoSource::setAttribute(Attrib attrib, float value) {
    auto flag = [](float v) { return v != 0.0f ? 1 : 0; };
    switch (attrib) {
        case Attrib::kTempo: tempo_ = std::clamp(value, -95.0f, 5000.0f); break;
        case Attrib::kTempoPitch: pitch_ = std::clamp(value, -60.0f, 60.0f); break;
        case Attrib::kTempoFreq:
            tempoFreq_ = std::clamp(value, rate_ * 0.05f, rate_ * 50.0f);
            break;
        case Attrib::kTempoUseAAFilter: aaFilter_ = flag(value); break;
        case Attrib::kTempoAAFilterLength: {
            // SoundTouch's filter wants a multiple of 8 taps.
            const int taps = static_cast<int>(std::lround(value / 8.0f)) * 8;
            aaLength_ = std::clamp(taps, 8, 128);
            break;
        }
        case Attrib::kTempoUseQuickAlgo: quick_ = flag(value); break;
        case Attrib::kTempoSequenceMs: sequenceMs_ = std::clamp(static_cast<int>(value), 0, 1000); break;
        case Attrib::kTempoSeekWindowMs: seekWindowMs_ = std::clamp(static_cast<int>(value), 0, 1000); break;
        case Attrib::kTempoOverlapMs: overlapMs_ = std::clamp(static_cast<int>(value), 0, 1000); break;
        case Attrib::kTempoPreventClick: preventClick_ = flag(value); break;
        default: return false;
    }
    dirty_ = true;
    return true;
}

bool TempoSource::getAttribute(Attrib attrib, float& value) const {
    switch (attrib) {
        case Attrib::kTempo: value = tempo_; return true;
        case Attrib::kTempoPitch: value = pitch_; return true;
        case Attrib::kTempoFreq: value = tempoFreq_; return true;
        case Attrib::kTempoUseAAFilter: value = static_cast<float>(aaFilter_.load()); return true;
        case Attrib::kTempoAAFilterLength: value = static_cast<float>(aaLength_.load()); return true;
        case Attrib::kTempoUseQuickAlgo: value = static_cast<float>(quick_.load()); return true;
        case Attrib::kTempoSequenceMs: value = static_cast<float>(sequenceMs_.load()); return true;
        case Attrib::kTempoSeekWindowMs: value = static_cast<float>(seekWindowMs_.load()); return true;
        case Attrib::kTempoOverlapMs: value = static_cast<float>(overlapMs_.load()); return true;
        case Attrib::kTempoPreventClick: value = static_cast<float>(preventClick_.load()); return true;
        default: return false;
    }
}

}  // namespace audio::detail
