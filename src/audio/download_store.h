// The body of a download kept in memory as it arrives, for servers that cannot send a part of a
// file on request (no byte ranges). A thread of its own reads the whole body from the
// connection; the demuxer reads the kept bytes through an I/O context of its own, which can go
// anywhere within what has arrived and waits for bytes still on their way.
#pragma once

#include "audio/net_deadline.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVIOContext;

namespace audio::detail {

class DownloadStore {
public:
    // Takes `connection` over (an opened read context of `size` bytes) and starts downloading.
    // The connection's interrupt callback must follow connectionDeadline() from now on, which
    // only stops it when the store is destroyed. Waits for bytes are cut short by `deadline`
    // (armed by whoever reads).
    DownloadStore(AVIOContext* connection, std::int64_t size, NetDeadline* deadline);
    NetDeadline* connectionDeadline() { return &stop_; }
    ~DownloadStore();
    DownloadStore(const DownloadStore&) = delete;
    DownloadStore& operator=(const DownloadStore&) = delete;

    // The context the demuxer reads; null when it could not be made.
    AVIOContext* io() const { return io_; }
    // While the demuxer opens, a jump past what has arrived fails at once instead of waiting:
    // reading a tag at the end of the file must not hold the opening until the whole file is in.
    void setOpening(bool opening);
    // Called once on the download thread when the whole body has arrived.
    void setOnComplete(std::function<void()> done);

    std::int64_t size() const { return size_; }
    std::int64_t arrived() const;
    bool complete() const;

private:
    static int readPacket(void* opaque, std::uint8_t* buf, int size);
    static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence);
    void download();
    // Waits until byte `at` has arrived or the download ended; false when the wait was cut short.
    bool waitFor(std::int64_t at, std::unique_lock<std::mutex>& g);

    AVIOContext* connection_ = nullptr;
    AVIOContext* io_ = nullptr;
    NetDeadline* deadline_ = nullptr;
    NetDeadline stop_;
    const std::int64_t size_;
    std::int64_t readAt_ = 0;  // the demuxer's position; only its thread moves it

    mutable std::mutex lock_;  // everything below
    std::condition_variable grew_;
    std::vector<std::vector<std::uint8_t>> blocks_;  // kBlockBytes each, the last one filling
    std::int64_t arrived_ = 0;
    bool ended_ = false;       // the download stopped (complete or not)
    bool complete_ = false;
    bool opening_ = false;
    bool stopping_ = false;
    std::function<void()> onComplete_;
    std::thread downloader_;
};

}  // namespace audio::detail
