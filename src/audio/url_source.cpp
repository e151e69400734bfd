/*
 * Opens an http(s) stream through FFmpeg and keeps a reader thread decoding ahead into a deque of
 * sample chunks, which read() drains on the puller's thread. open() connects and reads the
 * headers. When the server cannot seek, it may wrap a file of known size in a DownloadStore. It
 * then probes the decoder, gathers the tags and starts the reader. lock_ guards the buffer state
 * shared by the reader with read(), seek() and tags(), and seek() bumps generation_ so that chunks
 * decoded for the old position are thrown away.
 */
#include "audio/url_source.h"

#include "audio/config.h"
#include "audio/error_state.h"
#include "audio/ffmpeg_errors.h"
#include "audio/ffmpeg_log.h"
#include "audio/file_tags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <sstream>

namespace audio::detail {
namespace {

constexpr int kReadFrames = 2048;
// A file kept whole in memory may be this large; a larger one streams without seeking.
constexpr std::int64_t kMaxStoredBytes = std::int64_t(512) << 20;
// The ID3v2 block read from the start of a stream is cut here: its text frames come first,
// pictures and the like (which the tag readers skip) fill the rest.
constexpr std::size_t kMaxId3v2Bytes = 1 << 20;

// An option of an I/O context (the http protocol's), or empty.
std::string ioOption(AVIOContext* io, const char* name) {
    if (!io) return {};
    std::uint8_t* value = nullptr;
    // AV_OPT_SEARCH_CHILDREN reaches the protocol's own options beneath the I/O context;
    // av_opt_get allocates the string, which is copied and then freed.
    if (av_opt_get(io, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value) return {};
    std::string s = reinterpret_cast<char*>(value);
    av_free(value);
    return s;
}

// Strips only trailing NULs, carriage returns, newlines and spaces; leading whitespace stays.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::vector<std::string> headerLines(const std::string& block) {
    std::vector<std::string> lines;
    std::istringstream in(block);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The current ICY block: as the server sent it, or made from the title FFmpeg parsed.
std::string currentMeta(AVFormatContext* format, AVIOContext* icy) {
    // The raw packet is reachable only when the demuxer reads the connection itself; otherwise the
    // parsed title is wrapped back into ICY form, e.g. Foo becomes StreamTitle='Foo';.
    std::string raw = trim(ioOption(icy, "icy_metadata_packet"));
    if (!raw.empty()) return raw;
    const AVDictionaryEntry* title = av_dict_get(format->metadata, "StreamTitle", nullptr, 0);
    return title ? "StreamTitle='" + std::string(title->value) + "';" : std::string();
}

}  // namespace

bool UrlSource::connect(const std::string& url, int& error) {
    routeFfmpegLog();  // a failed request's reason phrase goes to our log, as the decoder's lines do
    AVDictionary* dict = networkOptions(timeoutMs_);
    // The callback goes through route_, so it can later follow the store's deadline instead of
    // deadline_.
    const AVIOInterruptCB interrupt {&DeadlineRoute::interrupt, &route_};
    const int r = avio_open2(&connection_, url.c_str(), AVIO_FLAG_READ, &interrupt, &dict);
    av_dict_free(&dict);
    if (r < 0) {
        connection_ = nullptr;
        error = openErrorCode(r, true, deadline_.expired());
        return false;
    }
    // The headers are read now, before a download thread reads the connection.
    readHeaders();
    const std::int64_t size = avio_size(connection_);
    const bool ranges = (connection_->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    // A file is kept whole only when the server cannot seek, its size is known and at most 512
    // MiB, and no block stream was asked for; otherwise it streams from the connection.
    if (!ranges && size > 0 && size <= kMaxStoredBytes && !(flags_ & kBlockStream)) {
        store_ = std::make_unique<DownloadStore>(connection_, size, &deadline_);
        route_.follow(store_->connectionDeadline());
        // On failure, open() drops the source, and its destructor releases the store together with
        // the connection.
        if (!store_->io()) return error = kErrMem, false;
    }
    return true;
}

std::unique_ptr<UrlSource> UrlSource::open(const std::string& url, std::uint32_t flags,
                                           const std::atomic<bool>* cancel, int& error) {
    std::unique_ptr<UrlSource> s(new UrlSource);
    s->flags_ = flags;
    s->timeoutMs_ = configValue(Config::kNetTimeoutMs);
    // The whole open, connect and probe included, runs under one network time-out, and cancel cuts
    // it short.
    s->deadline_.armFor(s->timeoutMs_);
    s->deadline_.watch(cancel);
    const bool connected = s->connect(url, error);
    DecoderOptions options;
    options.network = true;
    options.timeoutMs = s->timeoutMs_;
    options.deadline = &s->deadline_;
    options.io = s->store_ ? s->store_->io() : s->connection_;
    // options.io is null after a failed connect without a store, so every use of it is gated by
    // connected.
    if (connected && (options.io->seekable & AVIO_SEEKABLE_NORMAL)) s->id3v2_ = readId3v2(options.io, kMaxId3v2Bytes);
    if (s->store_) s->store_->setOpening(true);
    if (connected) s->decoder_ = FfmpegDecoder::open(url, options, error);
    if (s->store_) s->store_->setOpening(false);
    s->deadline_.watch(nullptr);
    // Reached with a null decoder whether connect or the probe failed; error was set by whichever
    // failed.
    if (!s->decoder_) return nullptr;
    AVFormatContext* format = s->decoder_->format();
    s->rate_ = s->decoder_->rate();
    s->channels_ = s->decoder_->channels();
    s->length_ = s->decoder_->lengthFrames();
    // Seeking needs a known length, no block-stream flag, and either the whole-file store or a
    // connection that can seek.
    s->seekable_ = s->length_ > 0 && !(flags & kBlockStream) && (s->store_ || (s->connection_->seekable & AVIO_SEEKABLE_NORMAL));
    s->codec_ = s->decoder_->codecName();
    s->container_ = s->decoder_->containerName();
    s->bitrate_ = s->decoder_->bitrateKbps();
    // When the decoder gives no bitrate, an icy-br header supplies it, e.g. icy-br:128 gives 128
    // after the 7-character prefix.
    if (s->bitrate_ <= 0.0f)
        for (const std::string& h : s->icyHeaders_)
            if (h.rfind("icy-br:", 0) == 0) s->bitrate_ = std::strtof(h.c_str() + 7, nullptr);
    s->list_ = metadataList(format, s->decoder_->stream());
    if (listTypeOf(format) == TagType::kId3) s->list_ = {};
    s->chapters_ = chapterList(format);
    s->meta_ = currentMeta(format, s->icyContext());
    // FFmpeg raises the "metadata updated" flag once while opening: that is not a change.
    format->event_flags = 0;
    const int netMs = configValue(Config::kNetBufferMs);
    // For example, 44100 Hz with a 5000 ms net buffer and a 75% prebuffer gives 220500 frames of
    // capacity and 165375 frames before playback resumes.
    s->capacityFrames_ = static_cast<std::size_t>(s->rate_) * netMs / 1000;
    s->prebufferFrames_ = s->capacityFrames_ * configValue(Config::kNetPrebufferPct) / 100;
    s->position_ = static_cast<double>(s->decoder_->position());
    if (s->store_) {
        UrlSource* raw = s.get();
        // The callback holds a plain pointer; the store is a member, so it is gone before the
        // source is.
        s->store_->setOnComplete([raw] { raw->notify(kSyncDownload); });
    }
    // The reader starts last, after every field it reads is set.
    s->reader_ = std::thread([raw = s.get()] { raw->run(); });
    error = kOk;
    return s;
}

UrlSource::~UrlSource() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    // stopping_ is set first, then the deadline aborts a blocked network read and the wake ends a
    // wait, so the reader can be joined.
    deadline_.abort();
    wake_.notify_all();
    if (reader_.joinable()) reader_.join();
    // The decoder goes before the store or connection it reads from.
    decoder_.reset();
    // The store closes the connection it downloads from.
    if (store_) store_.reset();
    else avio_closep(&connection_);
}

void UrlSource::readHeaders() {
    icyHeaders_ = headerLines(ioOption(connection_, "icy_metadata_headers"));
    httpHeaders_.clear();
    const std::string mime = ioOption(connection_, "mime_type");
    if (!mime.empty()) httpHeaders_.push_back("Content-Type: " + mime);
    httpHeaders_.insert(httpHeaders_.end(), icyHeaders_.begin(), icyHeaders_.end());
}

void UrlSource::setNotifier(std::function<void(std::uint32_t)> notify) {
    std::lock_guard<std::mutex> g(lock_);
    notify_ = std::move(notify);
}

void UrlSource::notify(std::uint32_t type) {
    // Copied under the lock and called outside it, so a notifier may call back into this source
    // without blocking on lock_.
    std::function<void(std::uint32_t)> n;
    {
        std::lock_guard<std::mutex> g(lock_);
        n = notify_;
    }
    if (n) n(type);
}

bool UrlSource::pollMetadata() {
    AVFormatContext* format = decoder_->format();
    if (!(format->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED)) return false;
    // The flag is cleared before reading, so each update is handled once.
    format->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
    const std::string meta = currentMeta(format, icyContext());
    std::lock_guard<std::mutex> g(lock_);
    list_ = metadataList(format, decoder_->stream());
    if (listTypeOf(format) == TagType::kId3) list_ = {};
    // The tag list is refreshed on every update, but the title counts as changed only when the new
    // block is non-empty and differs.
    if (meta.empty() || meta == meta_) return false;
    meta_ = meta;
    return true;
}

void UrlSource::run() {
    std::vector<float> chunk(static_cast<std::size_t>(kReadFrames) * channels_);
    std::unique_lock<std::mutex> g(lock_);
    while (!stopping_) {
        wake_.wait(g, [this] {
            // The reader sleeps while the buffer holds capacityFrames_ or more, or after the
            // stream ended, until read() drains it, a seek arrives or teardown begins.
            return stopping_ || seekTo_ >= 0 || (!readerEnded_ && fifoFrames_ < capacityFrames_);
        });
        if (stopping_) break;
        // Taken under the lock; a seek during the unlocked decode changes generation_, and the
        // decoded chunk is then dropped.
        const unsigned generation = generation_;
        const std::int64_t target = seekTo_;
        seekTo_ = -1;
        g.unlock();
        // Each network step gets a fresh time-out; seek() arms it to zero to cut a step short.
        deadline_.armFor(timeoutMs_);
        if (target >= 0) {
            const bool moved = decoder_->seek(target);
            g.lock();
            // A failed seek marks the end, so read() returns -1 once the buffer is empty.
            readerEnded_ = !moved;
            continue;
        }
        const int n = decoder_->read(chunk.data(), kReadFrames);
        const bool titleChanged = pollMetadata();
        bool completed = false;
        g.lock();
        if (generation == generation_) {
            if (n > 0) {
                fifo_.emplace_back(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n) * channels_);
                fifoFrames_ += static_cast<std::size_t>(n);
            } else if (n < 0) {
                // The server closed the stream, or it timed out: what has arrived still plays.
                readerEnded_ = true;
                // A file kept whole reports its download itself, when its last byte arrives.
                completed = !store_ && length_ > 0 && decoder_->readError() == 0 && !downloaded_;
                // A direct stream that ends cleanly at a known length counts as downloaded;
                // downloaded_ keeps it from being reported twice.
                if (completed) downloaded_ = true;
            }
        }
        // Notifications go out without the lock, as notify() takes it.
        if (!titleChanged && !completed) continue;
        g.unlock();
        if (titleChanged) notify(kSyncMeta);
        if (completed) notify(kSyncDownload);
        g.lock();
    }
}

int UrlSource::read(float* out, int frames) {
    std::lock_guard<std::mutex> g(lock_);
    if (fifoFrames_ == 0) {
        // With the buffer empty, this is the end only when the reader ended and no seek is
        // pending; otherwise buffering restarts.
        if (readerEnded_ && seekTo_ < 0) return -1;
        buffering_ = true;
        return 0;
    }
    // After running dry, nothing is handed out until the prebuffer level returns or the reader
    // ends, e.g. 100000 of 165375 frames gives 0.
    if (buffering_ && fifoFrames_ < prebufferFrames_ && !readerEnded_) return 0;
    buffering_ = false;
    int got = 0;
    while (got < frames && !fifo_.empty()) {
        std::vector<float>& front = fifo_.front();
        // fifoAt_ counts samples, so the frames left are the samples left divided by channels.
        const std::size_t available = (front.size() - fifoAt_) / channels_;
        const std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(frames - got));
        std::memcpy(out + static_cast<std::size_t>(got) * channels_, front.data() + fifoAt_,
                    n * channels_ * sizeof(float));
        fifoAt_ += n * channels_;
        got += static_cast<int>(n);
        if (fifoAt_ == front.size()) {
            fifo_.pop_front();
            fifoAt_ = 0;
        }
    }
    fifoFrames_ -= static_cast<std::size_t>(got);
    position_ += got;
    // Space was freed, so a reader waiting on a full buffer may go on.
    wake_.notify_all();
    return got;
}

double UrlSource::position() const {
    std::lock_guard<std::mutex> g(lock_);
    return position_;
}

bool UrlSource::seek(std::int64_t frame) {
    if (!seekable_) {
        setError(kErrNotAvail);
        return false;
    }
    // In a file kept as it arrives, the place of a frame is judged by its share of the length.
    if (store_ && !store_->complete() &&
        static_cast<double>(frame) / static_cast<double>(length_) * static_cast<double>(store_->size()) >
            static_cast<double>(store_->arrived())) {
        // For example, frame 50 of 100 in a 10 MB file maps to byte 5 MB; with 3 MB arrived, the
        // seek is refused.
        setError(kErrPosition);
        return false;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        fifo_.clear();
        fifoAt_ = 0;
        fifoFrames_ = 0;
        // Clearing the buffer and bumping the generation in one locked step drops whatever the
        // reader decoded for the old place.
        ++generation_;
        seekTo_ = frame;
        readerEnded_ = false;
        // Makes read() wait for the prebuffer at the new place.
        buffering_ = true;
        position_ = static_cast<double>(frame);
    }
    // The reader may be blocked in a network read of the old position: cut it short.
    deadline_.armFor(0);
    wake_.notify_all();
    return true;
}

bool UrlSource::downloadComplete() const {
    if (store_) return store_->complete();
    std::lock_guard<std::mutex> g(lock_);
    return downloaded_;
}

void UrlSource::describe(ChannelInfo& info) const {
    info.freq = rate_;
    info.channels = channels_;
    info.type = ChannelType::kUrl;
    info.codec = codec_;
    info.container = container_;
}

TagBlock UrlSource::tags(TagType type) const {
    std::lock_guard<std::mutex> g(lock_);
    TagBlock block;
    switch (type) {
        case TagType::kHttp: block.entries = httpHeaders_; break;
        case TagType::kIcy: block.entries = icyHeaders_; break;
        case TagType::kMeta:
            block.raw = meta_;
            block.present = !meta_.empty();
            return block;
        case TagType::kChapters: return chapters_;
        case TagType::kId3v2:
            block.raw = id3v2_;
            block.present = !id3v2_.empty();
            return block;
        case TagType::kOgg:
        case TagType::kApe:
        case TagType::kMp4:
        case TagType::kWma:
        case TagType::kRiffInfo:
            // Only the list type the container carries is answered; the other types here give an
            // empty block.
            if (listTypeOf(decoder_->format()) == type) return list_;
            return block;
        default: return block;
    }
    // Reached only by the header cases, which break; every other case returns.
    block.present = !block.entries.empty();
    return block;
}

}  // namespace audio::detail
