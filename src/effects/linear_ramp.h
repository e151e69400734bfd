// A value that glides to a new target in a straight line over a fixed number of frames, so a
// change of gain or mix never jumps between two samples (which would be heard as a click).
// Once the glide ends the value is exactly the target.
#pragma once

#include <algorithm>

namespace effects {

// How long a parameter glide lasts: 10 ms, at least one frame.
inline int rampFrames(int sampleRate) { return std::max(1, sampleRate / 100); }

// In a sample loop, work on a local copy and store it back afterwards: the compiler then keeps
// it in registers instead of reloading it after every sample written through a float pointer.
class LinearRamp {
public:
    explicit LinearRamp(float initial = 0.0f) : current_(initial), target_(initial) {}

    // Starts a glide from the current value; a target equal to the current one changes nothing.
    void setTarget(float target, int frames) {
        if (target == target_) return;
        target_ = target;
        if (frames <= 0) {
            jumpTo(target);
            return;
        }
        step_ = (target_ - current_) / static_cast<float>(frames);
        remaining_ = frames;
    }
    void jumpTo(float value) {
        current_ = target_ = value;
        remaining_ = 0;
    }
    // The value for the next frame.
    float next() {
        if (remaining_ > 0) {
            if (--remaining_ == 0) current_ = target_;
            else current_ += step_;
        }
        return current_;
    }
    bool ramping() const { return remaining_ > 0; }
    float current() const { return current_; }
    float target() const { return target_; }

private:
    float current_;
    float target_;
    float step_ = 0.0f;
    int remaining_ = 0;
};

}  // namespace effects
