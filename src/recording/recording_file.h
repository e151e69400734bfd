// Creating a recording's file without ever overwriting one: the file is made with O_EXCL, and
// when the name is taken the next free " (n)" variant is made instead.
#pragma once

#include <string>

namespace recording {

struct CreatedFile {
    int fd = -1;       // open for writing; -1 when no file could be made
    int error = 0;     // errno of the failure
    std::string path;  // the file made (folder + "/" + name)
};

// Makes a new empty file named `fileName` directly in `folder`.
CreatedFile createRecordingFile(const std::string& folder, const std::string& fileName);

}  // namespace recording
