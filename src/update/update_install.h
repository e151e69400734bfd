// Installing a verified download once the program has closed. A small script, update.sh, is
// written into the program folder (mode 0700; every path reaches it as an argument, none is
// written into it) and started on its own; the caller then closes the window as File > Exit
// does. The script waits 2 s and until this process has ended (a new copy started earlier
// would hand its start to the old one and end), a minute at most (a zombie counts as ended),
// then:
//  - an archive: unpacks it into "update_temp" beside the program, copies its files over the
//    program folder (the content of its one top folder when it has only that), removes the
//    folder and the archive;
//  - an AppImage: makes it executable and moves it over the AppImage in use (or into the
//    program folder);
// starts the program and deletes itself.
#pragma once

#include <string>

namespace update {

struct InstallPlan {
    std::string downloaded;  // the verified file
    bool archive = true;
    std::string programDir;  // the folder that is replaced (archive) or receives the AppImage
    std::string program;     // what is started afterwards (the AppImage path for an AppImage)
};

// The plan for this process: the AppImage it runs from ($APPIMAGE), else its own folder.
InstallPlan currentInstallPlan(const std::string& downloaded, bool archive);

// The script's text.
const char* updateScript();

// Checks that the folder can be written, writes the script and starts it. False (nothing
// changed, the script removed) when the folder cannot be written or the script cannot start.
bool startInstall(const InstallPlan& plan, std::string& reason);

}  // namespace update
