/*
 * Works out once per process, under a lock, where the executable, its resources and the per-user
 * folders are, and answers every folder query from that cached result. current() reads
 * /proc/self/exe, VIREON_PORTABLE_DIR and the installed marker on its first call, and
 * resetForTests() makes the next call read them again. Every per-user folder function returns the
 * portable folder first when it is set. Otherwise settings and data go to XDG folders when
 * installed and beside the executable when not, and the other folders always go to XDG or
 * home-based locations.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace paths {
namespace {

// Filled in all at once by current() and only read after that, until resetForTests() asks for a
// refill.
struct Roots {
    std::string exePath;
    std::string exeDir;
    std::string portableDir;  // VIREON_PORTABLE_DIR, empty when unset
    std::string resourceDir;  // the folder holding docs/ (and the marker when installed)
    bool installed = false;
};

std::mutex rootsLock;
bool rootsReady = false;
Roots roots;

// A variable set to the empty string counts as unset, so VIREON_PORTABLE_DIR= selects no portable
// folder.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string home() { return envOr("HOME", "/tmp"); }

const Roots& current() {
    std::lock_guard<std::mutex> g(rootsLock);
    if (!rootsReady) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        roots.exePath = ec ? std::string() : exe.string();
        // When /proc/self/exe cannot be read, exePath stays empty and the working directory stands
        // in for exeDir.
        roots.exeDir = ec ? fs::current_path(ec).string() : exe.parent_path().string();
        roots.portableDir = envOr("VIREON_PORTABLE_DIR", "");
        // The marker lies beside the executable, or, for an install under a prefix
        // (<prefix>/bin/vireon), in <prefix>/share/vireon with the documentation.
        const fs::path exeDir(roots.exeDir);
        // For example, exeDir /opt/x/bin gives /opt/x/share/vireon.
        const fs::path sharedDir = exeDir.parent_path() / "share" / "vireon";
        const bool besideExe = fs::exists(exeDir / "installed.txt", ec);
        // The prefix location is checked only when no marker lies beside the executable, so a
        // marker beside it keeps resources there.
        const bool underPrefix = !besideExe && fs::exists(sharedDir / "installed.txt", ec);
        roots.resourceDir = underPrefix ? sharedDir.string() : roots.exeDir;
        // A portable folder overrides any marker, so isInstalled() is false whenever
        // VIREON_PORTABLE_DIR is set.
        roots.installed = roots.portableDir.empty() && (besideExe || underPrefix);
        rootsReady = true;
    }
    return roots;
}

// For example, with XDG_CONFIG_HOME unset and HOME=/home/u, xdg("XDG_CONFIG_HOME") gives
// /home/u/.config/Vireon.
std::string xdg(const char* var) { return xdgHome(var) + "/Vireon"; }

}  // namespace

std::string executableDir() { return current().exeDir; }
std::string executablePath() { return current().exePath; }

std::string xdgHome(const char* variable) {
    const std::string set = envOr(variable, "");
    if (!set.empty()) return set;
    const std::string name(variable);
    // Any name other than the three tested, XDG_DATA_HOME included, falls back to .local/share.
    const char* below = name == "XDG_CONFIG_HOME" ? ".config"
                        : name == "XDG_STATE_HOME" ? ".local/state"
                        : name == "XDG_CACHE_HOME" ? ".cache"
                                                   : ".local/share";
    return home() + "/" + below;
}
std::string docsDir() { return current().resourceDir + "/docs"; }
bool isInstalled() { return current().installed; }

std::string settingsDir() {
    const Roots& r = current();
    if (!r.portableDir.empty()) return r.portableDir;
    return r.installed ? xdg("XDG_CONFIG_HOME") : r.exeDir;
}

std::string dataDir() {
    const Roots& r = current();
    if (!r.portableDir.empty()) return r.portableDir;
    return r.installed ? xdg("XDG_DATA_HOME") : r.exeDir;
}

std::string stateDir() {
    const Roots& r = current();
    // Unlike settings and data, this ignores the installed flag and uses XDG even beside a
    // non-installed executable.
    return r.portableDir.empty() ? xdg("XDG_STATE_HOME") : r.portableDir;
}

std::string cacheDir() {
    const Roots& r = current();
    return r.portableDir.empty() ? xdg("XDG_CACHE_HOME") : r.portableDir + "/cache";
}

std::string downloadsDir() {
    const Roots& r = current();
    if (!r.portableDir.empty()) return r.portableDir + "/downloads";
    // XDG_DOWNLOAD_DIR is read only from the environment, and /Vireon is appended whether it is
    // set or not.
    return envOr("XDG_DOWNLOAD_DIR", home() + "/Downloads") + "/Vireon";
}

std::string musicDir() {
    const Roots& r = current();
    if (!r.portableDir.empty()) return r.portableDir + "/recordings";
    return envOr("XDG_MUSIC_DIR", home() + "/Music");
}

std::string screenshotsDir() {
    const Roots& r = current();
    if (!r.portableDir.empty()) return r.portableDir + "/screenshots";
    return envOr("XDG_PICTURES_DIR", home() + "/Pictures") + "/Vireon";
}

std::string settingsFile() { return settingsDir() + "/Vireon.ini"; }
std::string databaseFile() { return dataDir() + "/Vireon.db"; }

bool ensureDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Success is judged by is_directory, so an existing folder counts as success and a file at
    // that path as failure.
    return fs::is_directory(dir, ec);
}

void resetForTests() {
    std::lock_guard<std::mutex> g(rootsLock);
    // Only the flag is cleared, and the next current() call overwrites every field of roots.
    rootsReady = false;
}

}  // namespace paths
