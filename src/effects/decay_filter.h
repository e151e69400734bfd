// The one-pole filter y[n] = a * x[n] + b * y[n-1] whose gain is `dcGain` at 0 Hz and
// `refGain` at the angular frequency `refOmega` (radians per sample). Placed in a reverb's
// feedback loop it makes low and high frequencies die away at different rates; placed on a
// signal path it is a gentle high-frequency shelf.
#pragma once

namespace effects {

struct OnePole {
    float a = 1.0f;  // input gain
    float b = 0.0f;  // feedback coefficient, |b| < 1
};

// A one-pole filter can lift the reference frequency only so far above DC (by at most
// 2 / (1 + cos refOmega) in power); a larger lift is reduced to that bound.
OnePole designDecayFilter(float dcGain, float refGain, float refOmega);

}  // namespace effects
