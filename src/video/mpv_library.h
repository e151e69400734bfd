// libmpv, loaded at run time (never linked): the program's own "lib" folder first, then the
// system's search path. Every step is written to the log under the tag "MPV", since a missing
// or mismatched library is the usual cause of video trouble. The functions the player uses are
// resolved one by one; a library lacking any of them is closed and counts as unavailable.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace video {

struct MpvApi {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_destroy) destroy = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option) setOption = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_command_string) commandString = nullptr;
    decltype(&::mpv_set_property) setProperty = nullptr;
    decltype(&::mpv_set_property_string) setPropertyString = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_get_property_string) getPropertyString = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_free_node_contents) freeNodeContents = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_render_context_create) renderCreate = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderSetUpdateCallback = nullptr;
    decltype(&::mpv_render_context_update) renderUpdate = nullptr;
    decltype(&::mpv_render_context_render) renderRender = nullptr;
    decltype(&::mpv_render_context_report_swap) renderReportSwap = nullptr;
    decltype(&::mpv_render_context_free) renderFree = nullptr;
};

// The file name looked for in the program's "lib" folder and on the search path.
inline constexpr const char* kMpvLibraryName = "libmpv.so.2";

struct MpvLoad {
    void* handle = nullptr;  // null: not loaded
    MpvApi api;
    std::string lastLoadError;  // the text of the last failed step ("" when loaded)
};

// One attempt: `libDir` + "/" + `name`, then the bare `name` through the search path; then the
// exports. Writes the log trail.
MpvLoad loadMpvLibrary(const std::string& libDir, const char* name);

// The program's library, decided on the first call (executable folder + "/lib", then the
// search path) and never retried.
bool isLibmpvAvailable();
// The resolved functions; only meaningful once isLibmpvAvailable() returned true.
const MpvApi& mpv();
// Why the library could not be used ("" when it could, or when it was not tried yet).
std::string lastLoadError();

}  // namespace video
