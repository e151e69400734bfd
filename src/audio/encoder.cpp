#include "audio/encoder.h"

#include "audio/encoder_sink.h"
#include "audio/layer.h"
#include "platform/logger.h"

namespace audio::detail {
namespace {

// Seconds of audio the queue may hold before new audio is dropped (a stalled disk).
constexpr int kMaxQueuedSeconds = 30;

}  // namespace

std::shared_ptr<Encoder> Encoder::start(const std::string& path, const EncoderOptions& options, int rate,
                                        int channels, int& error) {
    auto sink = EncoderSink::open(path, options, rate, channels, error);
    if (!sink) return nullptr;
    std::shared_ptr<Encoder> e(new Encoder, Dispose{});
    e->sink_ = std::move(sink);
    e->channels_ = channels;
    e->maxFrames_ = static_cast<std::size_t>(rate) * kMaxQueuedSeconds;
    e->writer_ = std::thread([raw = e.get()] { raw->run(); });
    return e;
}

Encoder::~Encoder() { finish(); }

void Encoder::feed(const float* samples, int frames) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_ || failed_) return;
        if (queuedFrames_ + frames > maxFrames_) {
            if (!overflowLogged_) logger::log("AUDIO", "Recording falls behind; audio dropped");
            overflowLogged_ = true;
            return;
        }
        queue_.emplace_back(samples, samples + static_cast<std::size_t>(frames) * channels_);
        queuedFrames_ += static_cast<std::size_t>(frames);
    }
    wake_.notify_one();
}

void Encoder::run() {
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
        wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_) break;
        std::vector<float> block = std::move(queue_.front());
        queue_.pop_front();
        queuedFrames_ -= block.size() / channels_;
        g.unlock();
        const bool good = sink_->write(block.data(), static_cast<int>(block.size() / channels_));
        g.lock();
        if (!good && !failed_) {
            failed_ = true;
            logger::log("AUDIO", "Recording stopped: the encoder could not write");
        }
    }
    g.unlock();
    sink_->finish();
}

void Encoder::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
}

void Encoder::finish() {
    stop();
    std::lock_guard<std::mutex> g(joinLock_);
    if (writer_.joinable()) writer_.join();
}

bool Encoder::active() const {
    std::lock_guard<std::mutex> g(lock_);
    return !stopping_ && !failed_;
}

}  // namespace audio::detail
