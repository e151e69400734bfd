// The hooks the window installs for the effects, answering as a player that plays `stream`
// (0: nothing plays) and is not live, and doing nothing with what it is given. Tests that look
// at what the player is asked install their own.
#pragma once

#include "effects/effect_hooks.h"

namespace effects_test {

inline effects::EffectHooks playerHooks(audio::Handle stream = 0) {
    effects::EffectHooks h;
    h.outputHandle = [stream] { return stream; };
    h.isLive = [] { return false; };
    h.setVolume = [](float) {};
    h.setPitch = [](float) {};
    h.setTempo = [](float) {};
    h.applyRate = [](float) {};
    return h;
}

}  // namespace effects_test
