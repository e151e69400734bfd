// Where Vireon's files live. Installed mode (a marker "installed.txt" beside the executable, or
// in <prefix>/share/vireon for an executable in <prefix>/bin) uses the XDG base directories;
// portable mode keeps the settings and the database beside the executable.
// VIREON_PORTABLE_DIR=DIR puts every per-user file in DIR.
// All folders end without a separator; none is created here except by ensureDir().
#pragma once

#include <string>

namespace paths {

std::string executableDir();   // folder of the running executable
std::string executablePath();  // the running executable's absolute path
bool isInstalled();            // the marker file was found (and VIREON_PORTABLE_DIR is unset)
std::string docsDir();         // readme.txt and the manuals: beside the marker, else beside the executable
std::string settingsDir();     // Vireon.ini
std::string dataDir();         // Vireon.db
std::string stateDir();        // vireon.log
std::string cacheDir();        // YouTube cache, yt-dlp copy
std::string downloadsDir();    // default folder for downloads
std::string musicDir();        // default folder for recordings: the XDG music folder
std::string screenshotsDir();  // video screenshots: the pictures folder + "/Vireon"

std::string settingsFile();    // settingsDir() + "/Vireon.ini"
std::string databaseFile();    // dataDir() + "/Vireon.db"

// An XDG base folder ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME")
// as the desktop sees it: the variable when set, else its standard default
// below $HOME. VIREON_PORTABLE_DIR does not change it.
std::string xdgHome(const char* variable);

// Creates `dir` and its parents; an existing folder is fine. Returns false on failure.
bool ensureDir(const std::string& dir);

// Re-reads the environment (tests change VIREON_PORTABLE_DIR and XDG_* between cases).
void resetForTests();

}  // namespace paths
