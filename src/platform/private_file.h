// A new file that only this user can read and write, for what is downloaded before it is
// checked: opened with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600, so a name that someone
// else prepared (a link to another file, a file of theirs) is never written through.
#pragma once

#include <string>

namespace files {

// Removes a file or link of ours left at `path` by an earlier run, then creates `path` anew and
// returns its descriptor open for writing (-1 on failure, errno set).
int createPrivate(const std::string& path);

}  // namespace files
