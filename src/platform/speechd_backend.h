// Speech through speech-dispatcher (libspeechd), the server Orca itself speaks through.
//
// Every libspeechd call runs on one thread owned by this backend: a server whose audio output
// is broken stops answering, and then spd_say and spd_cancel block for good. The caller only
// appends a command to a short list and returns. The connection is opened on the first
// utterance; when the server is missing or has died the utterance is lost and the connection
// is tried again, at most once per utterance.
//
// Priorities: a plain announcement is said at SPD_MESSAGE, the priority Orca uses, so it waits
// until the reader has finished its current message and never cuts it off, and our own plain
// announcements are queued in order. An interrupting one first cancels what this program has
// queued (spd_cancel, through stop()) and is then said at SPD_IMPORTANT, which makes the
// server cancel the message being spoken by any client, Orca included, and say ours at once.
#pragma once

#include "platform/speech_backend.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace speech {

class SpeechDispatcherBackend : public SpeechBackend {
public:
    // `autospawn`: let libspeechd start the user's speech-dispatcher when none answers (the
    // desktop's normal behaviour). Off when SPEECHD_ADDRESS names a particular server.
    explicit SpeechDispatcherBackend(bool autospawn);
    // Lets the connection thread cancel, close and finish, waiting at most kCloseWait; a thread
    // stuck in a server that does not answer is left to the thread owner (owned_threads.h),
    // which lets the process end without it.
    ~SpeechDispatcherBackend() override;
    SpeechDispatcherBackend(const SpeechDispatcherBackend&) = delete;
    SpeechDispatcherBackend& operator=(const SpeechDispatcherBackend&) = delete;

    void speak(const std::string& text, bool interrupt) override;
    void stop() override;

    // Commands waiting while the connection thread is busy; beyond this (a stuck server) the
    // oldest utterance is dropped.
    static constexpr std::size_t kMaxPending = 32;
    static constexpr std::chrono::milliseconds kCloseWait{500};

    struct Channel;

private:
    std::shared_ptr<Channel> channel_;
};

}  // namespace speech
