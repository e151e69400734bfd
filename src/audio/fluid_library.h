// FluidSynth, loaded the first time a MIDI file is opened: the library and the sound, jack and
// readline libraries it brings stay out of the process while only other formats play.
#pragma once

#include <fluidsynth.h>

namespace audio::detail {

// The FluidSynth functions the MIDI source uses, resolved one by one.
struct FluidLibrary {
#define VIREON_FLUID_FUNCTION(name) decltype(&::name) name = nullptr;
#include "audio/fluid_functions.inc"
#undef VIREON_FLUID_FUNCTION
};

// The loaded library, or null when it cannot be loaded or lacks a function (the reason is
// logged). A failed load is tried again at the next call, so installing the library while the
// program runs is enough. The library is "libfluidsynth.so.3", or the file named by the
// environment variable VIREON_FLUIDSYNTH_LIBRARY.
const FluidLibrary* fluidLibrary();

}  // namespace audio::detail
