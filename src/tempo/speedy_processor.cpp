#include "tempo/speedy_processor.h"

#include <algorithm>
#include <cmath>

namespace tempo {
namespace {

constexpr int kSourceFrames = 2048;  // source frames per pull
constexpr int kKitFrames = 4096;     // frames per kit read
constexpr float kMinSpeed = 0.1f, kMaxSpeed = 6.0f;

SpeedyOptions options;

}  // namespace

void setSpeedyOptions(const SpeedyOptions& o) { options = o; }

float SpeedyProcessor::speedFor(float tempo, float rate) {
    return speedOf(tempo, rate, kMinSpeed, kMaxSpeed);
}

bool SpeedyProcessor::openKit(int rate, int channels) {
    nonlinear_ = options.nonlinearSpeedup;
    fresh_ = true;
    read_.assign(static_cast<std::size_t>(kSourceFrames) * channels, 0.0f);
    chunk_.assign(static_cast<std::size_t>(kKitFrames) * channels, 0.0f);
    // The worst pull: a whole source read at the lowest speed, plus one kit read left over.
    fifo_.allocate(static_cast<std::size_t>(kSourceFrames / kMinSpeed) + kKitFrames, channels);
    return kit_.create(rate, channels);
}

void SpeedyProcessor::closeKit() {
    kit_.destroy();
    read_ = {};
    chunk_ = {};
}

void SpeedyProcessor::restartKit() {
    if (!fresh_) kit_.restart();
    fresh_ = true;
    applyParameters();
}

void SpeedyProcessor::applyParameters() {
    if (nonlinear_) kit_.enableNonlinear(1.0f);
    kit_.setSpeed(speedFor(tempo_, rate_));
    kit_.setPitch(std::pow(2.0f, pitch_ / 12.0f));
}

bool SpeedyProcessor::pull() {
    if (!kit_.exists()) {
        ended_ = true;  // no memory for a new libsonic stream after a seek: the item ends
        return false;
    }
    bool wrote = false;
    if (!ended_) {
        const int n = readSource(read_.data(), kSourceFrames);
        if (n == 0) {
            ended_ = true;
            kit_.flush();
        } else {
            kit_.write(read_.data(), n);
            fresh_ = false;
            wrote = true;
        }
    }
    // What the FIFO has no room for stays in the kit until the next pull.
    while (fifo_.space() > 0) {
        const int want = static_cast<int>(std::min<std::size_t>(kKitFrames, fifo_.space()));
        const int got = kit_.read(chunk_.data(), want);
        if (got <= 0) break;
        fifo_.push(chunk_.data(), static_cast<std::size_t>(got));
        wrote = true;
    }
    markSource(sourceFrame_);
    return wrote;
}

}  // namespace tempo
