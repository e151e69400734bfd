// What the effect keys say, read back from the speech queue writing to a log file (started
// once for the test program, as the window starts it once).
#pragma once

#include "platform/speech_queue.h"
#include "support/speech_log.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace effects_test {

// Everything said since the previous call, each utterance as its text.
inline std::vector<std::string> takeSpoken() {
    struct Log {
        testsupport::TempDir dir;
        testsupport::SpeechLogReader reader{dir.file("speech.log")};
        Log() {
            setenv("VIREON_SPEECH", ("log:" + reader.file()).c_str(), 1);
            speech::startSpeech();
        }
    };
    static Log log;
    speech::drainSpeech();
    std::vector<std::string> out;
    for (const testsupport::Utterance& u : log.reader.takeNew()) out.push_back(u.text);
    return out;
}

}  // namespace effects_test
