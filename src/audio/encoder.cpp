/*
 * Runs a recording on a worker thread. start() opens an EncoderSink on the file, allocates a
 * SampleRing of six seconds of frames and launches the writer, which drains the ring in blocks
 * into the sink, waking on stop or every 20 ms. Feeds, direct or through the DSP tap, only write
 * to the ring and drop what does not fit. Shared is held by the Encoder, the writer and any tap,
 * so a tap left in a chain finds stopping set and returns. stop() only raises the flag; finish()
 * also waits until the writer sets done.
 */
#include "audio/encoder.h"

#include "audio/encoder_sink.h"
#include "audio/layer.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

namespace audio::detail {
namespace {

// Seconds of audio the ring holds before new audio is dropped (a stalled disk).
constexpr int kRingSeconds = 6;
// How often the writer looks into the ring when nothing woke it.
constexpr auto kWriterPoll = std::chrono::milliseconds(20);
// Frames the writer moves out of the ring at a time.
constexpr std::size_t kWriterBlockFrames = 4096;

}  // namespace

struct Encoder::Shared {
    Shared(std::size_t frames, int channels) : ring(frames, channels) {}

    void run();
    void feed(const float* samples, int frames);

    SampleRing ring;
    std::unique_ptr<EncoderSink> sink;
    std::function<void()> onFailed;
    // Read by every feed: a line of their own, apart from the lock the writer takes each turn.
    alignas(64) std::atomic<bool> stopping{false};
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> dropped{0};  // frames refused by a full ring
    alignas(64) std::mutex lock;
    std::condition_variable wake;   // stop() to the writer
    std::condition_variable ended;  // the writer to finish()
    bool done = false;
};

void Encoder::Shared::run() {
    std::vector<float> block(kWriterBlockFrames * static_cast<std::size_t>(ring.channels()));
    while (true) {
        // Read before the drain, so the drain after a stop is the last one and audio already in
        // the ring still reaches the file.
        const bool last = stopping.load();
        std::size_t n;
        while ((n = ring.read(block.data(), kWriterBlockFrames)) > 0) {
            // After a failure the ring is still emptied so it does not stay full; the samples are
            // discarded and onFailed runs only once.
            if (failed.load()) continue;  // drain and drop
            if (!sink->write(block.data(), static_cast<int>(n))) {
                failed = true;
                logger::log("AUDIO", "Recording stopped: the file could not be written (" + sink->errorText() + ")");
                if (onFailed) onFailed();
            }
        }
        if (last) break;
        std::unique_lock<std::mutex> g(lock);
        wake.wait_for(g, kWriterPoll, [this] { return stopping.load(); });
    }
    // The file is completed and its descriptor closed on the writer thread, before done lets
    // finish() return.
    sink->finish();
    sink.reset();
    if (const std::uint64_t lost = dropped.load())
        logger::log("AUDIO", "Recording fell behind: " + std::to_string(lost) + " frames dropped");
    std::lock_guard<std::mutex> g(lock);
    done = true;
    ended.notify_all();
}

std::shared_ptr<Encoder> Encoder::start(int fd, const EncoderOptions& options, int rate, int channels,
                                        int& error) {
    auto sink = EncoderSink::open(fd, options, rate, channels, error);
    if (!sink) return nullptr;
    std::shared_ptr<Encoder> e(new Encoder, Dispose{});
    e->fedInChain_ = options.tapPriority.has_value();
    // The ring holds rate × 6 frames: at 44,100 Hz that is 264,600 frames.
    e->shared_ = std::make_shared<Shared>(static_cast<std::size_t>(rate) * kRingSeconds, channels);
    e->shared_->sink = std::move(sink);
    e->shared_->onFailed = options.onWriteFailed;
    auto shared = e->shared_;
    const bool started = threads::start(
        threads::Kind::kWorker, [shared] { shared->run(); },
        [weak = std::weak_ptr<Shared>(shared)] {
            if (auto s = weak.lock()) {
                s->stopping = true;
                s->wake.notify_one();
            }
        });
    if (!started) {
        // With no writer, done is set so the destructor's finish() returns at once; the sink then
        // goes with Shared, closing the file.
        e->shared_->done = true;
        return error = kErrStart, nullptr;
    }
    return e;
}

Encoder::~Encoder() { finish(); }

void Encoder::Shared::feed(const float* samples, int frames) {
    // A feed that finds the ring full drops all of its frames and adds them to the count.
    if (stopping.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed)) return;
    if (!ring.write(samples, static_cast<std::size_t>(frames)))
        dropped.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

void Encoder::feed(const float* samples, int frames) { shared_->feed(samples, frames); }

DspProc Encoder::tapProc() const {
    return [shared = shared_](float* buffer, int frames, int) { shared->feed(buffer, frames); };
}

void Encoder::stop() {
    if (!shared_) return;
    shared_->stopping = true;
    shared_->wake.notify_one();
}

void Encoder::finish() {
    if (!shared_) return;
    stop();
    std::unique_lock<std::mutex> g(shared_->lock);
    // Waits for run() to set done; a later call finds done already true and returns.
    shared_->ended.wait(g, [this] { return shared_->done; });
}

bool Encoder::active() const { return !shared_->stopping.load() && !shared_->failed.load(); }

}  // namespace audio::detail
