/*
 * Renders headphone 3D audio in 128-frame blocks. render() copies interleaved stereo into the
 * input block and returns frames from a two-block output ring. Each full input block goes through
 * renderBlock(), which writes every voice's up-mix into its history, renders the layout through
 * renderLayout(), addVoice() and convolve(), and crossfades after a layout switch. start() loads
 * the data set and sizes the histories; reset() refills the ring with one block of silence.
 */
#include "effects/spatial_renderer.h"

#include "effects/flush_denormals.h"
#include "platform/localization.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace effects {

namespace {

constexpr float kDegrees = 180.0f / static_cast<float>(M_PI);

// `text` with each "%s" replaced by the next of `values`.
std::string fillIn(std::string text, std::initializer_list<std::string> values) {
    // `at` moves past each inserted value, so a "%s" inside a value is not replaced; values beyond
    // the placeholders are dropped.
    std::size_t at = 0;
    for (const std::string& v : values) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, v);
        at += v.size();
    }
    return text;
}

// The voice of each speaker: binaural L and R; 5.1 FL, FR, C, then SL, SR and RC with the
// rear speaker on; SL and SR stand elsewhere with it off, so they are voices of their own
// (each voice keeps the responses it last used, for the crossfade to its next ones).
constexpr int kVoiceOf[3][kMaxSpeakers] = {{0, 1}, {2, 3, 4, 5, 6, 7}, {2, 3, 4, 8, 9}};

}  // namespace

int placeSpeakers(const SpatialParams& p, std::array<VirtualSpeaker, kMaxSpeakers>& out) {
    const float w = p.width, r = p.rotation;
    if (p.layout == 0) {
        // For example, W 45 and R 10 give -55 and 35 degrees.
        out[0] = {-(w + r), 1.0f};
        out[1] = {w - r, 1.0f};
        return 2;
    }
    // In this layout the rotation is added.
    const float side = p.rearCenter ? 180.0f - w / 2.0f : 90.0f + 0.33f * w;
    out[0] = {r - w, 0.9f};
    out[1] = {r + w, 0.9f};
    out[2] = {r, 0.7f};
    out[3] = {r - side, 1.0f};
    out[4] = {r + side, 1.0f};
    out[5] = {r + 180.0f, 1.0f};
    // out[5] is always written but counts only when the rear speaker is on.
    return p.rearCenter ? 6 : 5;
}

Direction speakerDirection(float angle, const float listener[3]) {
    const float t = angle / kDegrees;
    // The speaker lies on a unit circle in the horizontal plane, with 0 degrees at (0, 0, -1), and
    // the listener offset is subtracted.
    float x = std::sin(t) - listener[0];
    float y = -listener[1];
    float z = -std::cos(t) - listener[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    // With the listener on the speaker there is no direction, so straight ahead is used.
    if (length < 0.0001f) {
        x = 0.0f;
        y = 0.0f;
        z = -1.0f;
    } else {
        x /= length;
        y /= length;
        z /= length;
    }
    // A speaker at 90 degrees gives x = 1 and z = 0, so azimuth 90. The clamp keeps rounding from
    // taking asin outside [-1, 1].
    return {std::atan2(x, -z) * kDegrees, std::asin(std::clamp(y, -1.0f, 1.0f)) * kDegrees};
}

bool SpatialRenderer::start(int rate) {
    std::lock_guard<std::mutex> guard(lock_);
    error_.clear();
    if (ready_ && rate == rate_) {
        reset();  // nothing left from the last time it played
        return true;
    }
    // Cleared first, so any failed load leaves the renderer stopped.
    ready_ = false;
    HrtfLoad load = loadDefaultHrtf(rate);
    if (load.result == HrtfLoad::kNotFound) {
        error_ = fillIn(i18n::tr("The 3D audio data set %s was not found. Install the libopenal-data package."), {load.file});
        return false;
    }
    if (load.result == HrtfLoad::kDamaged) {
        error_ = fillIn(i18n::tr("The 3D audio data set %s is damaged: %s."), {load.file, i18n::tr(load.reason)});
        return false;
    }
    set_ = std::move(load.set);
    rate_ = rate;
    // For example, a longest delay of 30 and 64 taps keep 93 samples of earlier feed.
    pad_ = set_.maxDelay() + set_.irSize - 1;
    for (Voice& v : voices_) v.history.assign(static_cast<std::size_t>(pad_ + kBlock), 0.0f);
    reset();
    ready_ = true;
    return true;
}

void SpatialRenderer::stop() {
    std::lock_guard<std::mutex> guard(lock_);
    ready_ = false;
}

bool SpatialRenderer::ready() {
    std::lock_guard<std::mutex> guard(lock_);
    return ready_;
}

void SpatialRenderer::reset() {
    input_.fill(0.0f);
    inputFill_ = 0;
    output_.fill(0.0f);
    outputRead_ = 0;
    // The primed block is the 128-frame lag between input and rendered output.
    outputCount_ = kBlock;  // primed with one block of silence
    for (Voice& v : voices_) {
        std::fill(v.history.begin(), v.history.end(), 0.0f);
        // A pick of -1 means no earlier response, so addVoice() does not crossfade.
        v.pick[0] = v.pick[1] = {-1, 0};
    }
    // -1 triggers the fade-in in renderBlock(); kSwitchBlocks means no layout crossfade is
    // running.
    lastLayout_ = -1;
    switchBlock_ = kSwitchBlocks;
}

void SpatialRenderer::render(float* stereo, int frames, const SpatialParams& p) {
    // If start() holds the lock, the buffer stays dry instead of blocking the audio thread.
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    // The negated test also stops a NaN blend.
    if (!guard.owns_lock() || !ready_ || frames <= 0 || !(p.blend > 0.0f)) return;
    FlushDenormals flush;
    const float blend = std::min(p.blend, 1.0f);
    const float dry = 1.0f - blend;
    constexpr int kRing = 2 * kBlock;
    for (int at = 0; at < frames;) {
        // Only up to the end of the input block: with 100 frames filled and 300 asked, 28 come
        // first, then a block is rendered.
        const int n = std::min(frames - at, kBlock - inputFill_);
        float* b = stereo + static_cast<std::size_t>(at) * 2;
        for (int i = 0; i < n; ++i) {
            input_[2 * (inputFill_ + i)] = b[2 * i];
            input_[2 * (inputFill_ + i) + 1] = b[2 * i + 1];
            // outputCount_ falls by at most kBlock before the block completes and then regains
            // kBlock, so the ring never runs dry.
            const float* o = output_.data() + 2 * outputRead_;
            outputRead_ = outputRead_ + 1 == kRing ? 0 : outputRead_ + 1;
            b[2 * i] = blend * o[0] + dry * b[2 * i];
            b[2 * i + 1] = blend * o[1] + dry * b[2 * i + 1];
        }
        outputCount_ -= n;
        inputFill_ += n;
        at += n;
        if (inputFill_ == kBlock) {
            renderBlock(p);
            inputFill_ = 0;
        }
    }
}

void SpatialRenderer::renderBlock(const SpatialParams& p) {
    // Every voice of both layouts hears the feed, so a layout switched in has its history.
    for (int i = 0; i < kBlock; ++i) {
        const float l = input_[2 * i], r = input_[2 * i + 1];
        const float mid = 0.5f * (l + r), side = 0.5f * (l - r);
        const float sl = 0.5f * l + side, sr = 0.5f * r - side;
        // Indexes follow kVoiceOf: 0-1 binaural, 2-7 the 5.1 speakers with RC, 8-9 SL and SR
        // without it. For mono input, with l = r = 1, side is 0 and SL = SR = 0.5.
        const float feed[kVoices] = {l, r, l, r, 0.6f * mid, sl, sr, 0.9f * mid, sl, sr};
        for (int v = 0; v < kVoices; ++v) voices_[v].history[static_cast<std::size_t>(pad_ + i)] = feed[v];
    }
    renderLayout(p, mix_.data());
    if (lastLayout_ < 0) {
        // The first block after a start begins abruptly (silence before it): fade it in.
        for (int i = 0; i < 2 * kBlock; ++i) mix_[i] *= static_cast<float>(i % kBlock + 1) / kBlock;
    } else if (p.layout != lastLayout_ || p.rearCenter != lastRear_) {
        fromLayout_ = lastLayout_;
        fromRear_ = lastRear_;
        switchBlock_ = 0;
    }
    lastLayout_ = p.layout;
    lastRear_ = p.rearCenter;
    if (switchBlock_ < kSwitchBlocks) {
        // Crossfade from the layout before the switch.
        SpatialParams before = p;
        before.layout = fromLayout_;
        before.rearCenter = fromRear_;
        renderLayout(before, previous_.data());
        // The weight rises 1/512 per sample: the last sample of the fourth block gives (3 x 128 +
        // 128) / 512 = 1.
        constexpr float kStep = 1.0f / (kSwitchBlocks * kBlock);
        for (int i = 0; i < 2 * kBlock; ++i) {
            const float w = static_cast<float>(switchBlock_ * kBlock + i % kBlock + 1) * kStep;
            mix_[i] = previous_[i] + w * (mix_[i] - previous_[i]);
        }
        ++switchBlock_;
    }

    constexpr int kRing = 2 * kBlock;
    // Writing starts right after the frames still waiting to be read.
    int write = (outputRead_ + outputCount_) % kRing;
    for (int i = 0; i < kBlock; ++i) {
        output_[2 * write] = mix_[i];
        output_[2 * write + 1] = mix_[kBlock + i];
        write = write + 1 == kRing ? 0 : write + 1;
    }
    outputCount_ += kBlock;
    // The last pad_ samples become the earlier feed for the next block.
    for (Voice& v : voices_) std::memmove(v.history.data(), v.history.data() + kBlock, sizeof(float) * pad_);
}

// Planar output: left ear in out[0 .. kBlock), right ear after it.
void SpatialRenderer::renderLayout(const SpatialParams& p, float* out) {
    std::fill(out, out + 2 * kBlock, 0.0f);
    std::array<VirtualSpeaker, kMaxSpeakers> speakers;
    const int count = placeSpeakers(p, speakers);
    // Row 0 is binaural, 1 is 5.1 with the rear speaker, 2 is 5.1 without it.
    const int* voice = kVoiceOf[p.layout == 0 ? 0 : p.rearCenter ? 1 : 2];
    for (int s = 0; s < count; ++s)
        addVoice(voices_[voice[s]], speakerDirection(speakers[s].angle, p.listener), speakers[s].gain, out);
    // Each layout's sum is scaled down by its own fixed factor.
    const float scale = p.layout == 0 ? 0.707f : p.rearCenter ? 0.33f : 0.38f;
    for (int i = 0; i < 2 * kBlock; ++i) out[i] *= scale;
}

void SpatialRenderer::addVoice(Voice& v, const Direction& d, float gain, float* out) {
    for (int ear = 0; ear < 2; ++ear) {
        const HrtfSet::Pick pick = set_.nearest(d.elevation, d.azimuth, ear);
        const HrtfSet::Pick was = v.pick[ear];
        float* y = out + ear * kBlock;
        convolve(v, pick, wet_.data());
        // Crossfades only when an earlier pick exists and differs; the weight ends at exactly the
        // new response.
        if (was.hrir >= 0 && (was.hrir != pick.hrir || was.channel != pick.channel)) {
            convolve(v, was, old_.data());
            for (int i = 0; i < kBlock; ++i) {
                const float w = static_cast<float>(i + 1) / kBlock;
                y[i] += gain * (old_[i] + w * (wet_[i] - old_[i]));
            }
        } else {
            for (int i = 0; i < kBlock; ++i) y[i] += gain * wet_[i];
        }
        v.pick[ear] = pick;
    }
}

void SpatialRenderer::convolve(const Voice& v, HrtfSet::Pick pick, float* y) const {
    std::fill(y, y + kBlock, 0.0f);
    const float* taps = set_.taps(pick);
    // The lowest index read is pad_ - delay - (irSize - 1), which pad_ keeps at zero or above.
    const float* now = v.history.data() + pad_ - set_.delay(pick);
    for (int k = 0; k < set_.irSize; ++k) {
        const float h = taps[k];
        const float* x = now - k;
        for (int i = 0; i < kBlock; ++i) y[i] += h * x[i];
    }
}

}  // namespace effects
