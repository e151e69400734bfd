#include "history_fixture.h"

#include "platform/speech_queue.h"

#include <QApplication>

#include <cstdlib>
#include <sstream>

namespace historytest {
namespace {

struct SpeechLog {
    testsupport::TempDir dir;
    std::string file = dir.file("speech.log");
    std::size_t consumed = 0;

    SpeechLog() {
        setenv("VIREON_SPEECH", ("log:" + file).c_str(), 1);
        speech::startSpeech();
    }
};

SpeechLog& speechLog() {
    static SpeechLog log;
    return log;
}

}  // namespace

std::vector<std::string> takeSpoken() {
    SpeechLog& log = speechLog();
    speech::drainSpeech();
    const std::string all = testsupport::readFile(log.file);
    std::istringstream in(all.substr(log.consumed));
    log.consumed = all.size();
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        // "<ms>\t<i or ->\t<text>"
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out.push_back(line.substr(a + 1, b - a - 1) + ":" + line.substr(b + 1));
    }
    return out;
}

}  // namespace historytest
