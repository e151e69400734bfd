#include "effects/decay_filter.h"

#include <cmath>

namespace effects {

OnePole designDecayFilter(float dcGain, float refGain, float refOmega) {
    OnePole f;
    if (dcGain <= 0.0f) {
        f.a = 0.0f;
        return f;
    }
    // |H(w)|^2 = a^2 / (1 - 2 b cos w + b^2) with a = dcGain (1 - b). Writing r for the wanted
    // power ratio refGain^2 / dcGain^2 gives (1 - r) b^2 - 2 (1 - r c) b + (1 - r) = 0, whose
    // two roots are reciprocal; the stable one is taken.
    const double c = std::cos(static_cast<double>(refOmega));
    double r = static_cast<double>(refGain) * refGain / (static_cast<double>(dcGain) * dcGain);
    const double maxLift = 2.0 / (1.0 + c);
    if (r > maxLift * 0.999) r = maxLift * 0.999;
    if (std::fabs(1.0 - r) < 1e-9) {
        f.a = dcGain;
        f.b = 0.0f;
        return f;
    }
    const double half = (1.0 - r * c) / (1.0 - r);
    const double root = std::sqrt(std::fmax(0.0, half * half - 1.0));
    const double b = half > 0.0 ? half - root : half + root;
    f.b = static_cast<float>(b);
    f.a = static_cast<float>(dcGain * (1.0 - b));
    return f;
}

}  // namespace effects
