/*
 * Keeps a download's body in memory as it arrives and lets the demuxer read it through an AVIO
 * context of the store's own. The constructor starts a thread that runs download(), which appends
 * each partial read from the connection to fixed-size blocks under lock_ and wakes waiters on
 * grew_. readPacket and seekTo are the AVIO callbacks; they run on the demuxer's thread, copy from
 * the blocks at readAt_ and move readAt_. Waits for bytes go in short slices so the reader's
 * deadline can cut them short. The destructor stops and joins the thread before it frees anything.
 */
#include "audio/download_store.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio::detail {
namespace {

// Fixed-size blocks let a byte offset map to a block by division: offset 2,500,000 is block 2 (2 ×
// 1,048,576 = 2,097,152), at position 402,848 within it.
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr int kIoBufferBytes = 64 * 1024;
constexpr int kChunkBytes = 64 * 1024;
// How often a wait for bytes looks at its deadline.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

}  // namespace

DownloadStore::DownloadStore(AVIOContext* connection, std::int64_t size, NetDeadline* deadline)
    : connection_(connection), deadline_(deadline), size_(size) {
    // The AVIO buffer comes from av_malloc because FFmpeg manages it; if the context cannot be
    // made the buffer is freed here and io() returns null.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer) io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &readPacket, nullptr, &seekTo);
    if (!io_) av_free(buffer);
    if (io_) io_->seekable = AVIO_SEEKABLE_NORMAL;
    // The thread starts last, once every member it touches is set.
    downloader_ = std::thread([this] { download(); });
}

DownloadStore::~DownloadStore() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    // stopping_ is set first, under the lock, so a read that the abort ends makes download()
    // return without touching the blocks; the join comes before the contexts are freed because the
    // thread reads connection_.
    stop_.abort();
    grew_.notify_all();
    if (downloader_.joinable()) downloader_.join();
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    avio_closep(&connection_);
}

void DownloadStore::setOpening(bool opening) {
    std::lock_guard<std::mutex> g(lock_);
    opening_ = opening;
}

void DownloadStore::setOnComplete(std::function<void()> done) {
    std::lock_guard<std::mutex> g(lock_);
    onComplete_ = std::move(done);
}

std::int64_t DownloadStore::arrived() const {
    std::lock_guard<std::mutex> g(lock_);
    return arrived_;
}

bool DownloadStore::complete() const {
    std::lock_guard<std::mutex> g(lock_);
    return complete_;
}

void DownloadStore::download() {
    std::vector<std::uint8_t> chunk(kChunkBytes);
    for (;;) {
        // What has arrived is kept at once, not when a whole chunk is in.
        const int n = avio_read_partial(connection_, chunk.data(), kChunkBytes);
        std::function<void()> done;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (stopping_) return;
            // A chunk may span two blocks: with 10,000 bytes of room left in the last block, a
            // 65,536-byte read puts 10,000 there and the other 55,536 in a new block.
            for (int at = 0; at < n;) {
                if (blocks_.empty() || blocks_.back().size() == kBlockBytes) {
                    blocks_.emplace_back();
                    blocks_.back().reserve(kBlockBytes);
                }
                std::vector<std::uint8_t>& block = blocks_.back();
                const int take = static_cast<int>(std::min<std::size_t>(kBlockBytes - block.size(), std::size_t(n - at)));
                block.insert(block.end(), chunk.begin() + at, chunk.begin() + at + take);
                at += take;
            }
            if (n > 0) arrived_ += n;
            // A body longer than announced is cut where the announcement ends.
            if (n <= 0 || arrived_ >= size_) {
                ended_ = true;
                // Reaching the announced size or a clean end of file counts as complete; any other
                // error ends the download incomplete.
                complete_ = arrived_ >= size_ || n == AVERROR_EOF;
                // The callback is copied under the lock and called after it is released, so it can
                // call complete() or arrived() without deadlocking on lock_.
                if (complete_) done = onComplete_;
            }
        }
        grew_.notify_all();
        if (done) done();
        std::lock_guard<std::mutex> g(lock_);
        if (ended_) return;
    }
}

bool DownloadStore::waitFor(std::int64_t at, std::unique_lock<std::mutex>& g) {
    // Waits in kWaitSlice steps so the reader's deadline is checked between them; returns false
    // only when that deadline interrupts or the store is being destroyed, and true when the
    // download ended short of `at`.
    while (at >= arrived_ && !ended_ && !stopping_) {
        if (NetDeadline::interrupt(deadline_)) return false;
        grew_.wait_for(g, kWaitSlice);
    }
    return !stopping_;
}

int DownloadStore::readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<DownloadStore*>(opaque);
    std::unique_lock<std::mutex> g(self->lock_);
    if (!self->waitFor(self->readAt_, g)) return AVERROR_EXIT;
    // End of file is reported only after the download ended with nothing left past readAt_.
    if (self->readAt_ >= self->arrived_) return AVERROR_EOF;
    int copied = 0;
    while (copied < size && self->readAt_ < self->arrived_) {
        // A copy may cross a block boundary; each pass takes what it can from one block.
        const std::size_t block = static_cast<std::size_t>(self->readAt_ / std::int64_t(kBlockBytes));
        const std::size_t offset = static_cast<std::size_t>(self->readAt_ % std::int64_t(kBlockBytes));
        const std::vector<std::uint8_t>& b = self->blocks_[block];
        const std::size_t n = std::min<std::size_t>(b.size() - offset, std::size_t(size - copied));
        std::memcpy(buf + copied, b.data() + offset, n);
        copied += static_cast<int>(n);
        self->readAt_ += static_cast<std::int64_t>(n);
    }
    return copied;
}

std::int64_t DownloadStore::seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<DownloadStore*>(opaque);
    // A size query returns the announced size and leaves the position alone.
    if (whence & AVSEEK_SIZE) return self->size_;
    std::int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target += self->readAt_; break;
        case SEEK_END: target += self->size_; break;
        default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > self->size_) return AVERROR(EINVAL);
    std::lock_guard<std::mutex> g(self->lock_);
    // After opening, a seek past the arrived bytes is accepted and the next readPacket waits for
    // them.
    if (self->opening_ && target > self->arrived_ && !self->ended_) return AVERROR(EAGAIN);
    self->readAt_ = target;
    return target;
}

}  // namespace audio::detail
