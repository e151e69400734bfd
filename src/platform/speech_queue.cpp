#include "platform/speech_queue.h"

#include "platform/ui_bridge.h"

namespace speech {

namespace {

// Copies `in`, replacing every byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and values above U+10FFFF included) with U+FFFD. The speech server only
// takes valid UTF-8.
std::string validUtf8(std::string_view in) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) len = 1, cp = b;
        else if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
        bool ok = len > 0 && i + len <= in.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(in[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

SpeechQueue& processQueue() {
    static SpeechQueue queue;
    return queue;
}

}  // namespace

void SpeechQueue::start(std::unique_ptr<SpeechBackend> backend) {
    std::lock_guard<std::mutex> g(lock_);
    if (accepting_) return;
    backend_ = std::move(backend);
    accepting_ = true;
}

void SpeechQueue::speak(std::string_view text, bool interrupt) {
    {
        // `accepting_` is read under the lock so that an announcement racing shutdown() is
        // either discarded with the rest or refused, never left behind in the queue.
        std::lock_guard<std::mutex> g(lock_);
        if (!accepting_) return;
        entries_.push_back(SpeechEntry{validUtf8(text), interrupt});
    }
    ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
}

void SpeechQueue::drain() {
    std::string utterance;
    bool interrupt = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!accepting_ || entries_.empty()) return;
        interrupt = entries_.front().interrupt;
        for (const SpeechEntry& e : entries_) {
            if (!utterance.empty()) utterance += ", ";
            utterance += e.text;
        }
        entries_.clear();
    }
    // The backend is called outside the lock so that announcing threads never wait for it.
    if (utterance.empty() || !backend_) return;
    if (interrupt) backend_->stop();
    backend_->speak(utterance, interrupt);
}

void SpeechQueue::shutdown() {
    bool wasAccepting = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        wasAccepting = accepting_;
        accepting_ = false;
        entries_.clear();
    }
    if (wasAccepting && backend_) backend_->stop();
    backend_.reset();
}

bool SpeechQueue::accepting() const {
    std::lock_guard<std::mutex> g(lock_);
    return accepting_;
}

void startSpeech() { processQueue().start(makeBackendFromEnvironment()); }

void speak(std::string_view text, bool interrupt) { processQueue().speak(text, interrupt); }

void drainSpeech() { processQueue().drain(); }

void shutdownSpeech() { processQueue().shutdown(); }

}  // namespace speech
