// Making Vireon the handler of its media and playlist files for the current user, the way
// Linux desktops look handlers up:
//  - a desktop entry "vireon.desktop" in $XDG_DATA_HOME/applications whose Exec runs this
//    program (or the AppImage it runs from) with the files, and whose MimeType lists every
//    type of the table below;
//  - in $XDG_CONFIG_HOME/mimeapps.list, [Default Applications], "vireon.desktop" first in the
//    list of each of those types. A type is ours when its list starts with it.
// Registering puts the entry first and keeps the former list behind it; unregistering removes
// it where it is first, so the former default comes back. Nothing else in the file changes.
// The desktop entry stays when the types are unregistered (nothing names it any more).
//
// Errors are silent: a folder or file that cannot be written leaves everything as it was.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace filetypes {

// One supported extension and its shared-mime-info types, ';'-separated ("" when the database
// has none: the extension is then skipped).
struct FileType {
    const char* extension;
    const char* mimeTypes;
};

std::span<const FileType> fileTypes();
// Every type of the table once, in table order.
std::vector<std::string> allMimeTypes();

inline constexpr const char* kDesktopFileName = "vireon.desktop";

// The Exec value that runs `program` with the opened files: the path, quoted and escaped as
// desktop entries require when it holds a reserved character, then " %F". nullopt when no desktop entry can name the path (not
// absolute, a control character such as a newline, not UTF-8).
std::optional<std::string> execValue(const std::string& program);

// The whole desktop entry for an Exec value.
std::string desktopEntry(const std::string& exec);

enum class Edit { kRegister, kUnregister };
// mimeapps.list text after registering or unregistering `types`; every line the edit does not
// concern stays byte for byte (line endings included).
std::string editMimeApps(const std::string& text, const std::vector<std::string>& types, Edit edit);

// Where the registration goes: the desktop's data and config folders, and the program to run.
struct Places {
    std::string dataHome;    // $XDG_DATA_HOME
    std::string configHome;  // $XDG_CONFIG_HOME
    std::string program;     // $APPIMAGE when set, else this executable
};
Places currentPlaces();

// What a call changed on disk.
struct Outcome {
    bool desktopEntryWritten = false;
    bool mimeAppsWritten = false;
};

// Writes the desktop entry when it differs from what is there and makes every type ours.
// A path the entry cannot name registers nothing.
Outcome registerAllTypes(const Places& places);
// Gives every type that is ours back to the handler behind us.
Outcome unregisterAllTypes(const Places& places);

// The program's use: with the setting on, registers; off, unregisters; on a helper thread, one
// call after another. Does nothing under VIREON_PORTABLE_DIR (no desktop folder is touched).
void applyFileTypeSetting(bool on);

}  // namespace filetypes
