// Replacing a file's content whole, so that a crash, a full disk or an unwritable folder leaves
// the old file as it was: the new content goes into a temporary file in the same folder
// (".<name>.tmp-XXXXXX", made unique by mkstemp and locked while it is written, so a temporary
// left by a killed write can never block a later one and is recognised as stale), is flushed
// to disk and renamed over the old one. A symbolic link at the path is followed and its target
// replaced; the target keeps its mode (a new file gets the usual mode for the user's umask).
#pragma once

#include <string>

namespace files {

// The prefix of every temporary that a replacement of the file named `fileName` makes.
std::string temporaryPrefix(const std::string& fileName);

// Writes `data` as the whole new content of `path`. Returns false when anything failed, with a
// short English explanation in `reason`; the old file is then untouched.
bool replaceContents(const std::string& path, const std::string& data, std::string* reason = nullptr);

}  // namespace files
