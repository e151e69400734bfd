/*
 * Loads libmpv at run time and fills a table of its function pointers. loadMpvLibrary tries the
 * file in the given folder (only if it exists), then the bare name through the dynamic linker's
 * search path, keeping the text of the latest failure. Once a handle exists, resolveAll looks up
 * each export in turn, and a missing one closes the library and clears the table.
 * isLibmpvAvailable runs this load a single time per process through a once_flag in a
 * function-local static, and mpv() and lastLoadError() read that stored result.
 */
#include "video/mpv_library.h"

#include "platform/logger.h"
#include "platform/paths.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <utility>

namespace video {
namespace {

constexpr const char* kTag = "MPV";

// dlerror returns null when no error is pending, so the fallback keeps the message from being
// empty.
std::string dlErrorText() {
    const char* e = ::dlerror();
    return e ? e : "unknown error";
}

// Only existence is checked: a file that is present but unreadable or not a library still goes to
// dlopen and fails there with its own message.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Opens `target` (a path or a bare name), logging the outcome; the failure text goes to `error`.
void* openOne(const std::string& target, std::string& error) {
    // RTLD_LOCAL keeps libmpv's many dependencies from resolving symbols of the program.
    void* h = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
        logger::log(kTag, "  -> loaded OK");
        return h;
    }
    const std::string why = dlErrorText();
    error = "dlopen(\"" + target + "\") failed: " + why;
    logger::log(kTag, "  -> failed: " + why);
    return nullptr;
}

// The template takes each MpvApi field's own pointer type for the cast. dlerror is called first to
// clear any earlier error, so the text read after a null dlsym belongs to this lookup.
template <typename F>
bool resolve(void* handle, const char* name, F& slot, std::string& error) {
    ::dlerror();
    void* sym = ::dlsym(handle, name);
    if (sym) {
        slot = reinterpret_cast<F>(sym);
        return true;
    }
    const std::string why = dlErrorText();
    error = std::string("dlsym(\"") + name + "\") failed: " + why;
    logger::logFormat(kTag, "dlsym(\"%s\") failed: %s", name, why.c_str());
    return false;
}

// The client functions in the order they are looked up, then the render API's.
bool resolveAll(void* h, MpvApi& a, std::string& error) {
    // The && chain stops at the first missing export, so `error` names that symbol and every later
    // field stays null.
    return resolve(h, "mpv_create", a.create, error) && resolve(h, "mpv_initialize", a.initialize, error) &&
           resolve(h, "mpv_destroy", a.destroy, error) &&
           resolve(h, "mpv_terminate_destroy", a.terminateDestroy, error) &&
           resolve(h, "mpv_set_option", a.setOption, error) &&
           resolve(h, "mpv_set_option_string", a.setOptionString, error) &&
           resolve(h, "mpv_command", a.command, error) && resolve(h, "mpv_command_async", a.commandAsync, error) &&
           resolve(h, "mpv_command_string", a.commandString, error) &&
           resolve(h, "mpv_set_property", a.setProperty, error) &&
           resolve(h, "mpv_set_property_string", a.setPropertyString, error) &&
           resolve(h, "mpv_get_property", a.getProperty, error) &&
           resolve(h, "mpv_get_property_string", a.getPropertyString, error) &&
           resolve(h, "mpv_observe_property", a.observeProperty, error) &&
           resolve(h, "mpv_wait_event", a.waitEvent, error) && resolve(h, "mpv_free", a.free, error) &&
           resolve(h, "mpv_free_node_contents", a.freeNodeContents, error) &&
           resolve(h, "mpv_error_string", a.errorString, error) &&
           resolve(h, "mpv_render_context_create", a.renderCreate, error) &&
           resolve(h, "mpv_render_context_set_update_callback", a.renderSetUpdateCallback, error) &&
           resolve(h, "mpv_render_context_update", a.renderUpdate, error) &&
           resolve(h, "mpv_render_context_render", a.renderRender, error) &&
           resolve(h, "mpv_render_context_report_swap", a.renderReportSwap, error) &&
           resolve(h, "mpv_render_context_free", a.renderFree, error);
}

// `once` makes concurrent first callers of isLibmpvAvailable share a single attempt; the others
// block until it has finished.
struct Loaded {
    std::once_flag once;
    MpvLoad load;
};

Loaded& loaded() {
    static Loaded instance;
    return instance;
}

}  // namespace

MpvLoad loadMpvLibrary(const std::string& libDir, const char* name) {
    MpvLoad out;
    const std::string path = libDir + "/" + name;
    logger::log(kTag, "Trying dlopen: " + path);
    // A missing file still records a message, but openOne overwrites it if the bare name also
    // fails, so the reported error is that of the last attempt.
    if (!fileExists(path)) {
        logger::log(kTag, "  -> file not present at this path");
        out.lastLoadError = "File not found: " + path;
    } else {
        out.handle = openOne(path, out.lastLoadError);
    }
    // Also reached when the file exists but dlopen on its path failed.
    if (!out.handle) {
        logger::log(kTag, std::string("Trying dlopen (bare): ") + name);
        out.handle = openOne(name, out.lastLoadError);
    }
    if (!out.handle) {
        logger::log(kTag, "All load attempts failed. Last error: " +
                              (out.lastLoadError.empty() ? std::string(name) + " not found" : out.lastLoadError));
        return out;
    }
    // Drops the message of a failed path attempt, so a load that succeeded by bare name reports ""
    // unless an export lookup refills it.
    out.lastLoadError.clear();
    logger::log(kTag, "Library loaded, resolving exports...");
    if (!resolveAll(out.handle, out.api, out.lastLoadError)) {
        ::dlclose(out.handle);
        out.handle = nullptr;
        // The partly filled table is reset so no pointer into the closed library remains.
        out.api = MpvApi {};
    }
    return out;
}

bool isLibmpvAvailable() {
    Loaded& l = loaded();
    // The lambda runs only once; later calls, even after a failure, return the stored result.
    std::call_once(l.once, [&l] { l.load = loadMpvLibrary(paths::executableDir() + "/lib", kMpvLibraryName); });
    return l.load.handle != nullptr;
}

// All fields are null unless the load succeeded.
const MpvApi& mpv() { return loaded().load.api; }

std::string lastLoadError() {
    // Makes sure the one load attempt has run before its text is read.
    isLibmpvAvailable();
    return loaded().load.lastLoadError;
}

}  // namespace video
