#include "platform/speech_queue.h"

#include "platform/ui_bridge.h"
#include "platform/text_clean.h"

namespace speech {

std::string spokenText(std::string_view text) {
    return std::string(textclean::firstChars(textclean::plainText(text), kMaxAnnouncementChars));
}

namespace {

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
    SpeechEntry entry{spokenText(text), interrupt};
    {
        // `accepting_` is read under the lock so that an announcement racing shutdown() is
        // either discarded with the rest or refused, never left behind in the queue.
        std::lock_guard<std::mutex> g(lock_);
        if (!accepting_) return;
        entries_.push_back(std::move(entry));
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
