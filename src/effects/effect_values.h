// The live value of every effect parameter (`effectValues`), and the two playback states the
// final volume stage needs (mute and the legacy-volume choice).
//
// Written on the UI thread; the DSP callbacks read them on the audio thread, each value once
// per buffer. Every field is a single lock-free atomic, so a reader sees either the old or the
// new value of each parameter and never waits.
#pragma once

#include "effects/effect_table.h"

#include <array>
#include <atomic>

namespace effects {

class EffectValues {
public:
    EffectValues();

    float get(int id) const { return values_[static_cast<unsigned>(id)].load(std::memory_order_relaxed); }
    // Stores as given (no clamping: setEffectValue clamps).
    void set(int id, float value) { values_[static_cast<unsigned>(id)].store(value, std::memory_order_relaxed); }
    void resetToDefaults();

    bool muted() const { return muted_.load(std::memory_order_relaxed); }
    void setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
    bool legacyVolume() const { return legacyVolume_.load(std::memory_order_relaxed); }
    void setLegacyVolume(bool on) { legacyVolume_.store(on, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, kEffectCount> values_;
    std::atomic<bool> muted_{false};
    std::atomic<bool> legacyVolume_{false};
};

// The process-wide store, holding the table's defaults until the settings are applied.
EffectValues& effectValues();

}  // namespace effects
