#include "audio/tempo_source.h"

#include "audio/channel.h"

#include <algorithm>
#include <cmath>

namespace audio::detail {
namespace {

constexpr int kFeedFrames = 2048;  // source frames handed to SoundTouch at a time
constexpr int kCrossfadeMs = 10;
// Source frames kept before the position: the position of a SoundTouch path is an estimate.
constexpr std::int64_t kHistoryMargin = 64;

}  // namespace

TempoSource::TempoSource(std::shared_ptr<Channel> upstream)
    : upstream_(std::move(upstream)), rate_(upstream_->rate()), channels_(upstream_->channels()),
      tempoFreq_(static_cast<float>(rate_)) {
    touch_.setSampleRate(static_cast<unsigned>(rate_));
    touch_.setChannels(static_cast<unsigned>(channels_));
    input_.resize(static_cast<std::size_t>(kFeedFrames) * channels_);
    tail_.resize(static_cast<std::size_t>(std::max(1, rate_ * kCrossfadeMs / 1000)) * channels_);
    position_ = fed_ = upstream_->position();
    historyStart_ = upstreamAt_ = inputAt_ = std::llround(position_);
}

std::int64_t TempoSource::lengthFrames() const { return upstream_->lengthFrames(); }

bool TempoSource::Settings::sameTuning(const Settings& o) const {
    return aaFilter == o.aaFilter && aaLength == o.aaLength && quick == o.quick && sequenceMs == o.sequenceMs &&
           seekWindowMs == o.seekWindowMs && overlapMs == o.overlapMs;
}

TempoSource::Settings TempoSource::wanted() const {
    return {tempo_, pitch_, tempoFreq_, aaFilter_, aaLength_, quick_, sequenceMs_, seekWindowMs_, overlapMs_};
}

TempoSource::Path TempoSource::pathFor(const Settings& s) const {
    const bool sameRate = s.freq == static_cast<float>(rate_);
    if (s.tempo == 0.0f && s.pitch == 0.0f && sameRate) return Path::kDirect;
    const double transposition = s.freq / static_cast<double>(rate_) * std::pow(2.0, s.pitch / 12.0);
    if (std::abs(transposition - 1.0) < 1e-9) return Path::kUnity;
    return transposition < 1.0 ? Path::kSlower : Path::kFaster;
}

void TempoSource::applySettings() {
    // A crossfade under way ends first; the new values wait for it.
    if (tailAt_ < tailFrames_) return;
    if (!dirty_.exchange(false)) return;
    const Settings s = wanted();
    const Path path = pathFor(s);
    // SoundTouch moves what it holds between its stages when its effective rate reaches or
    // leaves 1 (a different value near 1 may be on the other side), and its tuning options
    // empty its buffers: a fresh path takes over for those.
    const bool transpositionChanged = s.pitch != applied_.pitch || s.freq != applied_.freq;
    const bool smooth = path == path_ && s.sameTuning(applied_) && !(path == Path::kUnity && transpositionChanged);
    if (!started_) {
        startPath(path, s);
    } else if (path == Path::kDirect && path_ == Path::kDirect) {
        // Nothing audible changed.
    } else if (smooth) {
        updateValues(s);
    } else {
        const double from = position_;
        tailFrames_ = std::max(0, readPath(tail_.data(), static_cast<int>(tail_.size()) / channels_));
        tailAt_ = 0;
        position_ = from;
        startPath(path, s);
    }
    applied_ = s;
    ratio_ = path == Path::kDirect ? 1.0 : (1.0 + s.tempo / 100.0) * (s.freq / static_cast<double>(rate_));
}

// Starts `path` afresh at the current position, with every setting of `s`.
void TempoSource::startPath(Path path, const Settings& s) {
    path_ = path;
    started_ = true;
    sourceEnded_ = flushed_ = false;
    inputAt_ = std::clamp<std::int64_t>(std::llround(position_), historyStart_, upstreamAt_);
    position_ = fed_ = static_cast<double>(inputAt_);
    touch_.clear();
    if (path == Path::kDirect) return;
    // At an overall rate of exactly 1 the anti-alias filter sits at the Nyquist frequency and
    // changes nothing; it is a quarter of SoundTouch's work, so it only runs when it filters.
    touch_.setSetting(SETTING_USE_AA_FILTER, s.aaFilter && path != Path::kUnity ? 1 : 0);
    touch_.setSetting(SETTING_AA_FILTER_LENGTH, s.aaLength);
    touch_.setSetting(SETTING_USE_QUICKSEEK, s.quick);
    touch_.setSetting(SETTING_SEQUENCE_MS, s.sequenceMs);
    touch_.setSetting(SETTING_SEEKWINDOW_MS, s.seekWindowMs);
    touch_.setSetting(SETTING_OVERLAP_MS, s.overlapMs);
    touch_.setTempo(1.0 + s.tempo / 100.0);
    touch_.setRate(s.freq / static_cast<double>(rate_));
    touch_.setPitchSemiTones(static_cast<double>(s.pitch));
}

// Passes on only what changed: SoundTouch glides through a new tempo, rate or pitch on the
// same side of 1 by itself.
void TempoSource::updateValues(const Settings& s) {
    if (s.tempo != applied_.tempo) touch_.setTempo(1.0 + s.tempo / 100.0);
    if (s.freq != applied_.freq) touch_.setRate(s.freq / static_cast<double>(rate_));
    if (s.pitch != applied_.pitch) touch_.setPitchSemiTones(static_cast<double>(s.pitch));
}

int TempoSource::read(float* out, int frames) {
    applySettings();
    const int got = readPath(out, frames);
    if (got > 0) mixTail(out, got);
    return got;
}

int TempoSource::readPath(float* out, int frames) {
    if (path_ != Path::kDirect) return readStretched(out, frames);
    const int n = takeInput(out, frames);
    if (n < 0) return -1;
    position_ = fed_ = static_cast<double>(inputAt_);
    return n;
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
        const int in = takeInput(input_.data(), kFeedFrames);
        if (in < 0) {
            sourceEnded_ = true;
            continue;
        }
        if (in == 0) break;  // the source has nothing yet
        touch_.putSamples(input_.data(), static_cast<unsigned>(in));
        fed_ = static_cast<double>(inputAt_);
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

// The next source frames for the path: kept ones first (after a fresh path started back),
// then new ones from the source.
int TempoSource::takeInput(float* out, int frames) {
    if (inputAt_ < upstreamAt_) {
        const auto n = static_cast<int>(std::min<std::int64_t>(frames, upstreamAt_ - inputAt_));
        const float* from = history_.data() + static_cast<std::size_t>(inputAt_ - historyStart_) * channels_;
        std::copy(from, from + static_cast<std::size_t>(n) * channels_, out);
        inputAt_ += n;
        return n;
    }
    // One read here may pull the source many times; a freed tempo stream stops pulling.
    if (closed()) return -1;
    const int n = upstream_->pull(out, frames);
    if (n <= 0) return n;
    keepInput(out, n, std::llround(upstream_->position()) - n);
    inputAt_ = upstreamAt_;
    return n;
}

void TempoSource::keepInput(const float* frames, int count, std::int64_t at) {
    if (at != upstreamAt_) {
        // The source moved by itself: what was kept no longer joins up.
        history_.clear();
        historyStart_ = at;
    }
    // Frames before the position are not needed any more; dropping them in larger pieces
    // keeps the copying rare.
    const std::int64_t keepFrom = std::max(historyStart_, std::min<std::int64_t>(inputAt_, std::llround(position_)) - kHistoryMargin);
    const std::int64_t drop = std::min<std::int64_t>(keepFrom - historyStart_, static_cast<std::int64_t>(history_.size()) / channels_);
    if (drop > 0 && drop * 2 >= static_cast<std::int64_t>(history_.size()) / channels_) {
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop * channels_));
        historyStart_ += drop;
    }
    history_.insert(history_.end(), frames, frames + static_cast<std::size_t>(count) * channels_);
    upstreamAt_ = at + count;
}

void TempoSource::mixTail(float* out, int frames) {
    const std::size_t ch = static_cast<std::size_t>(channels_);
    for (int i = 0; i < frames && tailAt_ < tailFrames_; ++i, ++tailAt_) {
        const float gain = static_cast<float>(tailAt_ + 1) / static_cast<float>(tailFrames_ + 1);
        float* o = out + static_cast<std::size_t>(i) * ch;
        const float* t = tail_.data() + static_cast<std::size_t>(tailAt_) * ch;
        for (std::size_t c = 0; c < ch; ++c) o[c] = t[c] + gain * (o[c] - t[c]);
    }
}

bool TempoSource::seek(std::int64_t frame) {
    if (!upstream_->setPosition(frame)) return false;
    touch_.clear();
    history_.clear();
    historyStart_ = upstreamAt_ = inputAt_ = frame;
    position_ = fed_ = static_cast<double>(frame);
    tailFrames_ = tailAt_ = 0;
    sourceEnded_ = flushed_ = false;
    // The next read starts the path the settings ask for, without a crossfade: the seek is
    // the jump.
    started_ = false;
    dirty_ = true;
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
