// Reading the log that VIREON_SPEECH=log:FILE writes, one utterance a line:
// "<ms since start>\t<i or ->\t<text>" (i = interrupt). Callers drain the speech queue first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Utterance {
    bool interrupt = false;
    std::string text;
};

// Every complete line of `log`; lines of another form are skipped.
std::vector<Utterance> parseSpeechLog(std::string_view log);

// Follows one log file: each call gives what was written since the previous call.
class SpeechLogReader {
public:
    explicit SpeechLogReader(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    std::vector<Utterance> takeNew();

private:
    std::string file_;
    std::size_t consumed_ = 0;  // bytes of whole lines already given out
};

}  // namespace testsupport
