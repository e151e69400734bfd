// The test seam VIREON_SPEECH=log:FILE: every utterance is appended to FILE as one line,
// "<ms since start>\t<i or ->\t<text>" (i = interrupt), flushed at once so that a test reading
// the file sees it while the program runs. Line breaks inside the text become blanks.
#pragma once

#include "platform/speech_backend.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace speech {

class SpeechLogBackend : public SpeechBackend {
public:
    // Opens `file` for appending (creating it). When it cannot be opened every utterance is
    // dropped and the failure is written to the program log.
    explicit SpeechLogBackend(const std::string& file);
    ~SpeechLogBackend() override;
    SpeechLogBackend(const SpeechLogBackend&) = delete;
    SpeechLogBackend& operator=(const SpeechLogBackend&) = delete;

    void speak(const std::string& text, bool interrupt) override;
    void stop() override {}

    // The line written for one utterance, without its line break.
    static std::string formatLine(long long ms, bool interrupt, const std::string& text);

private:
    std::mutex lock_;
    std::FILE* out_ = nullptr;
};

}  // namespace speech
