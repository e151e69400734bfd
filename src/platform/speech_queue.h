// Announcements for the screen reader. Any thread may call speak(); the text is queued and the
// main window is sent message 1025 (ui::kMsgSpeechPending), on which the UI thread calls
// drainSpeech(). Everything pending at that moment is said as one utterance, the texts joined
// with ", ", so a burst of announcements made while the UI thread was busy is heard in order
// instead of each one cutting off the one before. The oldest pending entry decides whether the
// utterance interrupts the reader.
//
// Before startSpeech() and after shutdownSpeech() announcements are dropped.
#pragma once

#include "platform/speech_backend.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace speech {

// The longest single announcement, in characters: a title of any length is said in well under
// a minute. Whole texts are shown where they are read (the Tag window).
constexpr std::size_t kMaxAnnouncementChars = 1000;

// What is said for `text`: the text up to a NUL, line breaks and tabs as blanks, other control
// characters left out, invalid UTF-8 as U+FFFD, cut to kMaxAnnouncementChars characters.
std::string spokenText(std::string_view text);

struct SpeechEntry {
    std::string text;   // UTF-8
    bool interrupt = false;
};

class SpeechQueue {
public:
    // Starts taking announcements, which drain() hands to `backend`. A queue that is already
    // accepting keeps the backend it has.
    void start(std::unique_ptr<SpeechBackend> backend);
    // Any thread. `text` is UTF-8; what is queued is spokenText(text).
    void speak(std::string_view text, bool interrupt);
    // UI thread: says everything pending as one utterance.
    void drain();
    // UI thread: silences the backend, drops what is pending and refuses announcements from now
    // on. Releasing the backend waits a bounded time for it, never for a stuck server.
    void shutdown();
    bool accepting() const;

private:
    mutable std::mutex lock_;
    std::deque<SpeechEntry> entries_;
    bool accepting_ = false;
    std::unique_ptr<SpeechBackend> backend_;   // used on the UI thread only
};

// The process-wide queue, as the main window uses it.
void startSpeech();   // backend chosen by VIREON_SPEECH (see speech_backend.h)
void speak(std::string_view text, bool interrupt = false);
void drainSpeech();
void shutdownSpeech();

}  // namespace speech
