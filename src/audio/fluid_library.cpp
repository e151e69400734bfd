/*
 * Loads FluidSynth at run time with dlopen and fills a FluidLibrary with each function from
 * fluid_functions.inc through dlsym. fluidLibrary() loads under a static mutex, caches the table
 * after the first success, and sends FluidSynth's own log output to the program's logger.
 */
#include "audio/fluid_library.h"

#include "platform/logger.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace audio::detail {
namespace {

constexpr const char* kLibraryName = "libfluidsynth.so.3";

void logFluid(int level, const char* message, void*) {
    // FluidSynth's levels run from FLUID_PANIC to FLUID_DBG, so only warnings and more severe
    // messages are logged.
    if (level <= FLUID_WARN) logger::logFormat("MIDI", "%s", message);
}

// Every function, or false naming the first one missing.
bool resolve(void* handle, FluidLibrary& lib) {
// Each listed name expands to a lookup that logs the name and returns false at the first symbol
// that does not resolve.
#define VIREON_FLUID_FUNCTION(name)                                                    \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
    if (!lib.name) {                                                                   \
        logger::logFormat("MIDI", "FluidSynth lacks the function %s", #name);        \
        return false;                                                                  \
    }
#include "audio/fluid_functions.inc"
#undef VIREON_FLUID_FUNCTION
    return true;
}

}  // namespace

const FluidLibrary* fluidLibrary() {
    static std::mutex lock;
    static FluidLibrary lib;
    static bool loaded = false;
    std::lock_guard<std::mutex> g(lock);
    if (loaded) return &lib;
    const char* chosen = std::getenv("VIREON_FLUIDSYNTH_LIBRARY");
    // An empty variable counts as unset.
    const char* name = chosen && *chosen ? chosen : kLibraryName;
    // Kept for the life of the process: synths made from it may live until the end.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        logger::logFormat("MIDI", "FluidSynth could not be loaded: %s", why ? why : name);
        return nullptr;
    }
    FluidLibrary found;
    if (!resolve(handle, found)) {
        ::dlclose(handle);
        return nullptr;
    }
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        found.fluid_set_log_function(level, logFluid, nullptr);
    // The table is copied into lib only after every function has resolved, so a failed load leaves
    // no partial table and loaded stays false for the next call to try again.
    lib = found;
    loaded = true;
    return &lib;
}

}  // namespace audio::detail
