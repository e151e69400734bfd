/*
 * Adds an I3DL2-style reverb to the buffer in place. Each block is summed to mono and filtered by
 * the room's high-frequency shelf. It is then written into one pre-delay line, from which six
 * early reflections per side and the late-reverb input are read back. The late input drives the
 * shared FDN tail. Early and late parts are weighted by gliding gains and added to the dry signal.
 * setParams() turns the millibel and percent settings into gains, tap offsets and tail settings;
 * the constructor then snaps every glide so a new processor starts at its settings.
 */
#include "effects/i3dl2_reverb.h"

#include "effects/delay_lines.h"
#include "effects/flush_denormals.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr float kMaxReflectionsDelay = 0.3f;
constexpr float kMaxReverbDelay = 0.1f;
// The reflections are spread over the time between the first reflection and the start of the
// late reverberation, at least this long.
constexpr float kMinReflectionSpread = 0.005f;
// Positions of the reflections within that spread (0 = the first reflection) and their
// amplitudes before normalisation; the right side uses a different pattern for width.
constexpr float kLeftPosition[6] = {0.0f, 0.17f, 0.31f, 0.52f, 0.71f, 0.93f};
constexpr float kRightPosition[6] = {0.06f, 0.23f, 0.42f, 0.58f, 0.83f, 1.0f};
constexpr float kTapAmplitude[6] = {1.0f, 0.84f, 0.71f, 0.6f, 0.5f, 0.42f};

// Millibels are hundredths of a decibel, so the gain is 10^(mB / 2000). -2000 mB gives 0.1 and 0
// gives 1.
float millibelsToGain(int mB) { return std::pow(10.0f, static_cast<float>(mB) / 2000.0f); }

// The tap amplitudes' energies sum to 2.9961, giving a factor of about 0.578, so uncorrelated
// input comes out of the six taps at unit energy.
float tapNormalisation() {
    float energy = 0.0f;
    for (float a : kTapAmplitude) energy += a * a;
    return 1.0f / std::sqrt(energy);
}

}  // namespace

I3dl2Reverb::I3dl2Reverb(int sampleRate, const I3dl2ReverbParams& params)
    : sampleRate_(std::max(1, sampleRate)), ramp_(rampFrames(sampleRate)), tail_(sampleRate) {
    const float longest = kMaxReflectionsDelay + kMaxReverbDelay + kMinReflectionSpread;
    // The line must reach the farthest tap, at most 0.3 + 0.1 s, plus margin. At 48000 Hz that is
    // at least 19441 samples.
    const int size = powerOfTwoAbove(static_cast<int>(std::ceil(longest * sampleRate_)) + 1);
    preDelay_.assign(static_cast<std::size_t>(size), 0.0f);
    preDelayMask_ = static_cast<unsigned>(size - 1);
    setParams(params);
    tail_.snapToSettings();
    reflectionsGain_.jumpTo(reflectionsGain_.target());
    reverbGain_.jumpTo(reverbGain_.target());
}

void I3dl2Reverb::setParams(const I3dl2ReverbParams& p) {
    const float room = millibelsToGain(std::clamp(p.room, -10000, 0));
    const float reflections = millibelsToGain(std::clamp(p.reflections, -10000, 1000));
    const float reverb = millibelsToGain(std::clamp(p.reverb, -10000, 2000));
    // The tap amplitudes are applied unnormalised in process(), so the normalisation rides on this
    // gain.
    reflectionsGain_.setTarget(room * reflections * tapNormalisation(), ramp_);
    reverbGain_.setTarget(room * reverb, ramp_);

    // The reference is kept below 49% of the stream rate; at 32000 Hz the cap is 15680 Hz.
    const float hfReference = std::clamp(p.hfReference, 20.0f, std::min(20000.0f, 0.49f * sampleRate_));
    const float omega = 2.0f * static_cast<float>(M_PI) * hfReference / static_cast<float>(sampleRate_);
    roomHf_ = designDecayFilter(1.0f, millibelsToGain(std::clamp(p.roomHF, -10000, 0)), omega);

    const float reflectionsDelay = std::clamp(p.reflectionsDelay, 0.0f, kMaxReflectionsDelay);
    const float reverbDelay = std::clamp(p.reverbDelay, 0.0f, kMaxReverbDelay);
    // With reflections at 7 ms and reverb delay 11 ms at 48000 Hz, left tap 3 sits at (0.007 +
    // 0.52 * 0.011) * 48000 = 610.56, rounding to 611. The late tap is at 0.018 * 48000 = 864,
    // level with the right side's last reflection.
    const float spread = std::max(reverbDelay, kMinReflectionSpread);
    for (int t = 0; t < kTaps; ++t) {
        leftTap_[t] = static_cast<int>(std::lround((reflectionsDelay + kLeftPosition[t] * spread) * sampleRate_));
        rightTap_[t] = static_cast<int>(std::lround((reflectionsDelay + kRightPosition[t] * spread) * sampleRate_));
    }
    lateTap_ = static_cast<int>(std::lround((reflectionsDelay + reverbDelay) * sampleRate_));

    FdnSettings s;
    s.decaySeconds = std::clamp(p.decayTime, 0.1f, 20.0f);
    s.hfRatio = std::clamp(p.decayHFRatio, 0.1f, 2.0f);
    s.hfReferenceHz = hfReference;
    // Diffusion and density arrive in percent and are clamped before scaling to the tail's 0 .. 1
    // range.
    s.diffusion = std::clamp(p.diffusion, 0.0f, 100.0f) / 100.0f;
    s.density = std::clamp(p.density, 0.0f, 100.0f) / 100.0f;
    tail_.configure(s);
}

void I3dl2Reverb::clear() {
    tail_.clear();
    std::fill(preDelay_.begin(), preDelay_.end(), 0.0f);
    roomHfState_ = 0.0f;
}

void I3dl2Reverb::process(float* buffer, int frames, int channels) {
    // Frame counts of zero or less simply skip the block loop.
    if (channels < 1) return;
    FlushDenormals guard;
    const bool stereo = channels >= 2;
    const unsigned mask = preDelayMask_;
    // The gain ramps are stepped as local copies, once per frame across all blocks, and stored
    // back at the end.
    LinearRamp reflectionsGain = reflectionsGain_;
    LinearRamp reverbGain = reverbGain_;
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        // The block's input, through the room's high-frequency shelf, into the pre-delay line;
        // then every reflection and the late input are straight runs read back from it.
        const unsigned pos = position_;
        float* mono = lateInput_.data();  // holds the filtered input until the late input replaces it
        float state = roomHfState_;
        for (int i = 0; i < n; ++i) {
            const float* frame = buffer + static_cast<std::size_t>(i) * channels;
            // A one-pole recursion, y = a * x + b * y, with its state carried between blocks in
            // roomHfState_.
            state = roomHf_.a * (stereo ? 0.5f * (frame[0] + frame[1]) : frame[0]) + roomHf_.b * state;
            mono[i] = state;
        }
        roomHfState_ = state;
        // The block is written before any tap is read, so a tap shorter than the block reads this
        // block's own samples.
        writeRun(preDelay_.data(), mask, pos, n, mono);
        std::fill(early_[0].begin(), early_[0].begin() + n, 0.0f);
        std::fill(early_[1].begin(), early_[1].begin() + n, 0.0f);
        for (int t = 0; t < kTaps; ++t) {
            addRun(preDelay_.data(), mask, pos - static_cast<unsigned>(leftTap_[t]), n, kTapAmplitude[t], early_[0].data());
            addRun(preDelay_.data(), mask, pos - static_cast<unsigned>(rightTap_[t]), n, kTapAmplitude[t], early_[1].data());
        }
        // The late input overwrites the filtered mono samples, which the pre-delay line now holds.
        readRun(preDelay_.data(), mask, pos - static_cast<unsigned>(lateTap_), n, lateInput_.data());
        position_ = pos + static_cast<unsigned>(n);
        tail_.process(lateInput_.data(), late_[0].data(), late_[1].data(), n);
        for (int i = 0; i < n; ++i) {
            float* frame = buffer + static_cast<std::size_t>(i) * channels;
            const float er = reflectionsGain.next();
            const float lr = reverbGain.next();
            const float wetL = er * early_[0][i] + lr * late_[0][i];
            const float wetR = er * early_[1][i] + lr * late_[1][i];
            if (stereo) {
                frame[0] += wetL;
                frame[1] += wetR;
            } else {
                // A mono buffer receives the average of both wet sides.
                frame[0] += 0.5f * (wetL + wetR);
            }
        }
        buffer += static_cast<std::size_t>(n) * channels;
        frames -= n;
    }
    reflectionsGain_ = reflectionsGain;
    reverbGain_ = reverbGain;
}

}  // namespace effects
