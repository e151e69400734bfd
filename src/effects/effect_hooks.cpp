/*
 * Keeps a single EffectHooks in a function-local static, which installEffectHooks replaces whole.
 * The wrappers read it, and speech falls back to the platform queue while speak is empty.
 */
#include "effects/effect_hooks.h"

#include "platform/speech_queue.h"

#include <utility>

namespace effects {

namespace {

EffectHooks& hookStore() {
    static EffectHooks hooks;
    return hooks;
}

}  // namespace

void installEffectHooks(EffectHooks hooks) { hookStore() = std::move(hooks); }

const EffectHooks& effectHooks() { return hookStore(); }

void speakEffectText(std::string_view text, bool interrupt) {
    if (hookStore().speak) hookStore().speak(text, interrupt);
    else speech::speak(text, interrupt);
}

audio::Handle currentOutput() { return hookStore().outputHandle(); }

// isLive is asked only once an output exists.
bool outputIsLive() { return currentOutput() != 0 && hookStore().isLive(); }

}  // namespace effects
