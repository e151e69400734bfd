/*
 * Drives StretchKit: openKit sizes the read, planar and output buffers and the FIFO, and
 * restartKit primes the kit after each start or seek. pull stretches one block of source into the
 * FIFO, or drains the kit once the source is spent. After each step markKitOutput places the
 * FIFO's end in the source by subtracting kit_.held() times the speed from sourceFrame_. The
 * options are one file-wide copy, taken by each processor in openKit.
 */
#include "tempo/signalsmith_processor.h"

#include <algorithm>
#include <cmath>

namespace tempo {
namespace {

constexpr int kBlock = StretchKit::kMaxBlock;
constexpr float kMinSpeed = 0.1f, kMaxSpeed = 10.0f;

SignalsmithOptions options;

// Output frames for `n` input frames at `speed`.
int outputFrames(int n, float speed) { return std::max(1, static_cast<int>(n / speed + 0.5f)); }

}  // namespace

void setSignalsmithOptions(const SignalsmithOptions& o) { options = o; }

float SignalsmithProcessor::speedFor(float tempo, float rate) {
    return speedOf(tempo, rate, kMinSpeed, kMaxSpeed);
}

float SignalsmithProcessor::tonalityLimit() const { return kit_.tonalityLimit(); }

bool SignalsmithProcessor::openKit(int rate, int channels) {
    options_ = options;
    const std::size_t ch = static_cast<std::size_t>(channels);
    read_.assign(kBlock * ch, 0.0f);
    planar_.assign(kBlock * ch, 0.0f);
    planarPtr_.resize(ch);
    for (std::size_t c = 0; c < ch; ++c) planarPtr_[c] = planar_.data() + c * kBlock;
    output_.assign(static_cast<std::size_t>(StretchKit::kMaxOutput) * ch, 0.0f);
    fifo_.allocate(StretchKit::kMaxOutput, channels);
    return kit_.configure(rate, channels, options_.preset);
}

void SignalsmithProcessor::closeKit() {
    kit_.release();
    read_ = {};
    planar_ = {};
    output_ = {};
}

void SignalsmithProcessor::applyParameters() {
    // The limit in Hz becomes a fraction of the source rate: 8000 at 44100 is about 0.181; values
    // below 1 pass 0.
    const float limit = options_.tonalityLimit >= 1 ? options_.tonalityLimit / sourceRate_ : 0.0f;
    kit_.setTranspose(pitch_, limit);
}

int SignalsmithProcessor::readPlanar(int frames) {
    const int n = readSource(read_.data(), frames);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels_; ++c)
            planar_[static_cast<std::size_t>(c) * kBlock + i] = read_[static_cast<std::size_t>(i) * channels_ + c];
    return n;
}

void SignalsmithProcessor::markKitOutput() { markSource(sourceFrame_ - kit_.held() * speedFor(tempo_, rate_)); }

int SignalsmithProcessor::stretchBlock(float* out) {
    const int n = readPlanar(kBlock);
    if (n == 0) return 0;
    // Example: 1024 source frames at speed 2 give 512 output frames, and at speed 0.5 give 2048.
    const int m = outputFrames(n, speedFor(tempo_, rate_));
    kit_.process(planarPtr_.data(), n, out, m);
    return m;
}

void SignalsmithProcessor::restartKit() {
    kit_.reset();
    // Priming: the cushion of silence is handed out (and dropped) while the first source frames
    // go in, at the speed that plays; what follows starts with the first of them.
    int left = kit_.latency();
    while (left > 0) {
        const float speed = speedFor(tempo_, rate_);
        // Reads enough source to cover the remaining latency at this speed: 300 frames left at 1.5
        // reads 450, capped at one block.
        const int n = std::min(kBlock, std::max(1, static_cast<int>(std::ceil(left * speed))));
        const int got = readPlanar(n);
        if (got == 0) {
            // A source shorter than the priming: the rest of the silence goes too.
            for (int n; left > 0; left -= n) {
                n = std::min(left, StretchKit::kMaxOutput);
                // With no input the kit still gives out what it holds; this output is dropped too.
                kit_.process(planarPtr_.data(), 0, output_.data(), n);
            }
            ended_ = true;
            break;
        }
        // m never exceeds left, so exactly latency() frames are produced and dropped in output_.
        const int m = std::min(left, outputFrames(got, speed));
        kit_.process(planarPtr_.data(), got, output_.data(), m);
        left -= m;
    }
    markKitOutput();
}

bool SignalsmithProcessor::pull() {
    int m = 0;
    if (!ended_) {
        m = stretchBlock(output_.data());
        if (m == 0) ended_ = true;
    }
    // The drain is limited to the FIFO's free space; 0 means the kit is empty and pull reports the
    // end.
    if (ended_) m = kit_.drain(output_.data(), static_cast<int>(fifo_.space()));
    if (m == 0) return false;
    fifo_.push(output_.data(), static_cast<std::size_t>(m));
    markKitOutput();
    return true;
}

}  // namespace tempo
