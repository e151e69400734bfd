// Reading files whose names come from outside (the command line, a hand-off, a playlist, the
// settings) without trusting what they are. A FIFO, a terminal or a device named as a media
// file, a playlist or the settings file must never block the program or feed it without end,
// so every such path is read through here:
//  - the path is checked to be a regular file (stat, links followed) before it is opened, so a
//    device whose opening does something is never opened;
//  - it is opened without blocking and without becoming a controlling terminal
//    (O_NONBLOCK | O_NOCTTY), and checked again on the descriptor, so the check and the reads
//    concern the same file even if the name was swapped in between;
//  - a whole-file read stops at a size cap: a larger file is refused, not cut.
// Code that hands a path to a library which opens it itself (FFmpeg, FluidSynth) asks
// isRegularFile() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

enum class Status { kOk, kMissing, kNotRegular, kTooLarge, kUnreadable };

// A short English description of a failure, for log lines ("not a regular file", ...).
const char* describe(Status status);

// An open read-only descriptor on a regular file; closed on destruction.
class RegularFile {
public:
    // Opens `path` as described above; an invalid object and `status` set on failure.
    static RegularFile open(const std::string& path, Status* status = nullptr);

    RegularFile() = default;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file's size when it was opened.
    std::int64_t size() const { return size_; }
    // Reads up to `n` bytes at `offset`; the number read (0 at the end or on an error).
    std::size_t readAt(std::int64_t offset, char* buffer, std::size_t n) const;

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// True when `path` names a regular file (links followed) that this process can open for reading.
bool isRegularFile(const std::string& path);

// The whole content of the regular file `path` into `out` (emptied first). Larger than
// `maxBytes` (at open, or by growing while read): kTooLarge and nothing read.
Status readWholeFile(const std::string& path, std::size_t maxBytes, std::string& out);

}  // namespace files
