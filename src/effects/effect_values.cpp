/*
 * Builds the store filled with every row's table default; effectValues creates one instance on its
 * first call.
 */
#include "effects/effect_values.h"

namespace effects {

EffectValues::EffectValues() { resetToDefaults(); }

void EffectValues::resetToDefaults() {
    for (int id = 0; id < kEffectCount; ++id) set(id, effectParam(id).def);
}

EffectValues& effectValues() {
    static EffectValues store;
    return store;
}

}  // namespace effects
