/*
 * Starts speech once per test program with its output going to a log file in a temporary folder.
 * It then turns whatever was logged since the last read into "i:" or "-:" lines.
 */
#include "history_fixture.h"

#include "platform/speech_queue.h"
#include "support/speech_log.h"

#include <cstdlib>

namespace historytest {
namespace {

struct SpeechLog {
    testsupport::TempDir dir;
    testsupport::SpeechLogReader reader{dir.file("speech.log")};

    SpeechLog() {
        setenv("VIREON_SPEECH", ("log:" + reader.file()).c_str(), 1);
        speech::startSpeech();
    }
};

SpeechLog& speechLog() {
    // Created on first use, so the environment variable is set before speech starts.
    static SpeechLog log;
    return log;
}

}  // namespace

std::vector<std::string> takeSpoken() {
    SpeechLog& log = speechLog();
    // Drains the queue first so that pending announcements reach the log before it is read.
    speech::drainSpeech();
    std::vector<std::string> out;
    for (const testsupport::Utterance& u : log.reader.takeNew()) out.push_back((u.interrupt ? "i:" : "-:") + u.text);
    return out;
}

}  // namespace historytest
