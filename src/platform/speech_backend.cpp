/*
 * Chooses where announcements go from VIREON_SPEECH: a log file, silence, or speech-dispatcher.
 * Also keeps the steady-clock origin that the log's time stamps count from.
 */
#include "platform/speech_backend.h"

#include "platform/logger.h"
#include "platform/speech_log_backend.h"
#include "platform/speechd_backend.h"

#include <chrono>
#include <cstdlib>

namespace speech {

namespace {

// Taken when the program is loaded, before main.
const auto programStart = std::chrono::steady_clock::now();

class SilentBackend : public SpeechBackend {
public:
    void speak(const std::string&, bool) override {}
    void stop() override {}
};

}  // namespace

long long msSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - programStart)
        .count();
}

std::unique_ptr<SpeechBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

std::unique_ptr<SpeechBackend> makeBackendFromEnvironment() {
    const char* seam = std::getenv("VIREON_SPEECH");
    const std::string choice = seam ? seam : "";
    // rfind at position 0 tests the prefix, and "log:" with nothing after it passes an empty file
    // name.
    if (choice.rfind("log:", 0) == 0) return std::make_unique<SpeechLogBackend>(choice.substr(4));
    if (choice == "none") return makeSilentBackend();
    // An unrecognised value is logged and then treated like an unset one.
    if (!choice.empty()) logger::log("SPEECH", "unknown VIREON_SPEECH value, using speech-dispatcher");
    const char* address = std::getenv("SPEECHD_ADDRESS");
    // Autospawn is on only when SPEECHD_ADDRESS is unset or empty.
    return std::make_unique<SpeechDispatcherBackend>(!(address && *address));
}

}  // namespace speech
