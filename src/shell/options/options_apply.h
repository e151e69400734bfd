// OK of the Options dialog: the form's values checked and written into the settings record,
// and what must take hold at once asked of the ports, in this order:
//   device choice read; the Playback boxes (then the window title is refreshed); rewind on
//   pause; the downloads folder; volume step; remember position; the device switch; allow
//   amplify (the volume comes down to 100 % when it is now off); the seek units (the current
//   unit moves off a unit now disabled); file types registered or removed; the stream effects
//   and the rate step (the current effect moves off one now disabled); the reverb kind and the
//   DSP effects; buffer and update period; tempo algorithm; EQ frequencies; legacy volume and
//   batch delay; YouTube key and recording; speech; SoundTouch; Speedy and Signalsmith; MIDI;
//   the language (with its restart notice); then the settings are saved.
// Number fields outside their ranges (an overflowing number counts as outside) leave the
// previous value, without a message. Changes that would only repeat the current state (the
// same device, reverb kind, effect switch or volume method) ask nothing of the ports.
#pragma once

#include "shell/options/options_form.h"

namespace storage {
struct Settings;
}

namespace options {

class OptionsPorts;

void applyOptions(const OptionsForm& form, storage::Settings& s, OptionsPorts& ports);

// The first row of the seek units 0-11 that `enabled` switches on, or -1.
int firstEnabledSeekUnit(const std::array<bool, 12>& enabled);

}  // namespace options
