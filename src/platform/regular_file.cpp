/*
 * Opens outside-named paths only after stat shows a regular file, then repeats the check with
 * fstat on the descriptor, and keeps that descriptor in a move-only owner that closes it. readAt
 * reads by position with pread. readWholeFile reads with read() into a string that grows in 64 KiB
 * steps up to one byte past the cap, so growth after open is caught.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace files {

const char* describe(Status status) {
    switch (status) {
        case Status::kOk: return "read";
        case Status::kMissing: return "missing";
        case Status::kNotRegular: return "not a regular file";
        case Status::kTooLarge: return "too large";
        case Status::kUnreadable: return "unreadable";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unreadable";
}

RegularFile RegularFile::open(const std::string& path, Status* status) {
    auto report = [&](Status s) {
        if (status) *status = s;
        return RegularFile();
    };
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return report(errno == EACCES ? Status::kUnreadable : Status::kMissing);
    if (!S_ISREG(st.st_mode)) return report(Status::kNotRegular);
    // O_NONBLOCK keeps the open of a FIFO swapped in after stat from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return report(errno == ENOENT || errno == ENOTDIR ? Status::kMissing : Status::kUnreadable);
    // A failed fstat is reported as kNotRegular too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return report(Status::kNotRegular);
    }
    RegularFile f;
    f.fd_ = fd;
    // Taken at open and never refreshed by later reads.
    f.size_ = static_cast<std::int64_t>(st.st_size);
    if (status) *status = Status::kOk;
    return f;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this guard a self-move would close its own descriptor and then keep -1.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t RegularFile::readAt(std::int64_t offset, char* buffer, std::size_t n) const {
    std::size_t done = 0;
    while (fd_ >= 0 && done < n) {
        const ssize_t got = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        // End of file and a real error both stop here with a short count, so a caller cannot tell
        // them apart.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool isRegularFile(const std::string& path) { return static_cast<bool>(RegularFile::open(path)); }

Status readWholeFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    out.clear();
    Status status;
    const RegularFile f = RegularFile::open(path, &status);
    if (!f) return status;
    if (static_cast<std::uint64_t>(f.size()) > maxBytes) return Status::kTooLarge;
    // Read one byte past the size seen at open, to notice a file that grew past the cap.
    out.resize(static_cast<std::size_t>(f.size()));
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (have > maxBytes) break;
            out.resize(std::min(maxBytes + 1, have + 65536));
        }
        // read() starts at offset 0 because the descriptor was just opened.
        const ssize_t got = ::read(f.fd(), out.data() + have, out.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            out.clear();
            return Status::kUnreadable;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    out.resize(have);
    if (have > maxBytes) {
        out.clear();
        return Status::kTooLarge;
    }
    return Status::kOk;
}

}  // namespace files
