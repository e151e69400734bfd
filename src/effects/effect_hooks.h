// What the effects need from the player above them. The shell installs these at start (the
// engine and the tempo processors sit above this module, so they are reached through here).
// Calling one left unset is a wiring fault (platform/wiring_hook.h); only `speak` is optional.
#pragma once

#include "audio/audio.h"
#include "platform/wiring_hook.h"

#include <functional>
#include <string_view>

namespace effects {

struct EffectHooks {
    // Queues an announcement for the screen reader. Empty: the platform speech queue.
    std::function<void(std::string_view text, bool interrupt)> speak;
    // The output stream that plays now, 0 when none.
    wiring::Hook<audio::Handle()> outputHandle {"outputHandle"};
    // True while the output stream is a live internet stream (no tempo or rate changes).
    wiring::Hook<bool()> isLive {"isLive"};
    // Stores the player's volume (no announcement, no status refresh needed from here).
    wiring::Hook<void(float volume)> setVolume {"setVolume"};
    // Apply a new pitch (semitones) / tempo (percent) to the current tempo processor. Called
    // only while an output stream exists (tempo only when it is not live).
    wiring::Hook<void(float semitones)> setPitch {"setPitch"};
    wiring::Hook<void(float percent)> setTempo {"setTempo"};
    // Sets the output stream's playback frequency to rate x the source's rate. Called only
    // while an output stream exists that is not live.
    wiring::Hook<void(float rate)> applyRate {"applyRate"};
};

void installEffectHooks(EffectHooks hooks);
const EffectHooks& effectHooks();

// Convenience wrappers over the hooks.
void speakEffectText(std::string_view text, bool interrupt = true);
audio::Handle currentOutput();
bool outputIsLive();

}  // namespace effects
