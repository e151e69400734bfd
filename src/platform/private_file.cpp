#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

int createPrivate(const std::string& path) {
    struct stat st {};
    // A leftover of ours (a file, or a link, which goes without touching its target) is
    // removed; anything else (a folder, another user's file) makes O_EXCL fail.
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::getuid())
        ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace files
