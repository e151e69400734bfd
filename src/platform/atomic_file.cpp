#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace files {
namespace {

namespace fs = std::filesystem;

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Text for the log: what failed and the system's reason.
std::string failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

std::string temporaryPrefix(const std::string& fileName) { return "." + fileName + ".tmp-"; }

bool replaceContents(const std::string& path, const std::string& data, std::string* reason) {
    auto fail = [&](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec) return fail("cannot follow the link: " + ec.message());
    }
    std::string tmp = (target.parent_path() / (temporaryPrefix(target.filename().string()) + "XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(failure("cannot create a temporary file", errno));
    // Held until the file is renamed or removed: a sweep of stale temporaries leaves it alone.
    ::flock(fd, LOCK_EX);
    std::string why;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) why = "the path is a folder";
        else ::fchmod(fd, old.st_mode & 07777);
    } else {
        // A new file gets the usual mode for the user's umask, not mkstemp's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (why.empty() && !writeAll(fd, data)) why = failure("cannot write", errno);
    if (why.empty() && ::fsync(fd) != 0) why = failure("cannot flush to disk", errno);
    if (::close(fd) != 0 && why.empty()) why = failure("cannot close", errno);
    if (why.empty() && ::rename(tmp.c_str(), target.c_str()) != 0) why = failure("cannot replace the file", errno);
    if (!why.empty()) {
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // Make the rename itself durable; the new file is in place either way.
    const std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace files
