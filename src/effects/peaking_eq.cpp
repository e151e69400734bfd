/*
 * Turns the centre frequency, gain and octave width into normalised biquad coefficients, working
 * in double and rounding to float only at the end.
 */
#include "effects/peaking_eq.h"

#include <algorithm>
#include <cmath>

namespace effects {

BiquadCoefficients designPeakingEq(const PeakingEqParams& p, int sampleRate) {
    // The rate is at least 1 and the centre is clamped to 1 Hz .. 0.49 x rate; at 44100 Hz a 30000
    // Hz request becomes 21609 Hz.
    const double rate = std::max(1, sampleRate);
    const double center = std::clamp(static_cast<double>(p.centerHz), 1.0, 0.49 * rate);
    const double bandwidth = std::clamp(static_cast<double>(p.bandwidthOctaves), 0.01, 10.0);
    // A is the square root of the linear gain: +6 dB gives 10^(6/40), about 1.41.
    const double a = std::pow(10.0, p.gainDb / 40.0);
    const double w0 = 2.0 * M_PI * center / rate;
    const double sinW = std::sin(w0);
    const double cosW = std::cos(w0);
    const double alpha = sinW * std::sinh(std::log(2.0) / 2.0 * bandwidth * w0 / sinW);
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = static_cast<float>((1.0 + alpha * a) / a0);
    c.b1 = static_cast<float>(-2.0 * cosW / a0);
    c.b2 = static_cast<float>((1.0 - alpha * a) / a0);
    c.a1 = static_cast<float>(-2.0 * cosW / a0);
    c.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    return c;
}

}  // namespace effects
