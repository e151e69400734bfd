// Where announcements finally go: the screen reader's speech server, a log file for tests, or
// nowhere. Backends are driven from the UI thread by the speech queue and never block it.
#pragma once

#include <memory>
#include <string>

namespace speech {

class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    // Says `text` (UTF-8). With `interrupt` the reader's current speech is cut off first;
    // without it the text is queued after what is being said.
    virtual void speak(const std::string& text, bool interrupt) = 0;
    // Silences what this program has asked to be said.
    virtual void stop() = 0;
};

// The backend named by VIREON_SPEECH: "log:FILE" appends utterances to FILE, "none" drops
// them, unset (or empty) talks to speech-dispatcher at SPEECHD_ADDRESS or its default address.
// Reads the environment when called; the speech queue calls it once, at start.
std::unique_ptr<SpeechBackend> makeBackendFromEnvironment();

std::unique_ptr<SpeechBackend> makeSilentBackend();

// Milliseconds on a steady clock since the program started; the speech log's time stamps.
long long msSinceStart();

}  // namespace speech
