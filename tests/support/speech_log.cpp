/*
 * Turns speech-log text into utterances. parseSpeechLog splits each complete line on its first two
 * tabs, and takeNew rereads the whole file, passes it only the new whole lines and remembers how
 * far it got.
 */
#include "support/speech_log.h"

#include "support/temp_dir.h"

namespace testsupport {

std::vector<Utterance> parseSpeechLog(std::string_view log) {
    std::vector<Utterance> out;
    for (std::size_t end; (end = log.find('\n')) != std::string_view::npos; log.remove_prefix(end + 1)) {
        const std::string_view line = log.substr(0, end);
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        // A line with fewer than two tabs is skipped, and text after the last newline is never
        // parsed.
        if (b == std::string_view::npos) continue;
        out.push_back({line.substr(a + 1, b - a - 1) == "i", std::string(line.substr(b + 1))});
    }
    return out;
}

std::vector<Utterance> SpeechLogReader::takeNew() {
    const std::string all = readFile(file_);
    if (all.size() <= consumed_) return {};
    const std::size_t lastBreak = all.rfind('\n');
    // A trailing partial line stays unread until its newline arrives.
    if (lastBreak == std::string::npos || lastBreak < consumed_) return {};
    const std::string_view fresh = std::string_view(all).substr(consumed_, lastBreak + 1 - consumed_);
    consumed_ = lastBreak + 1;
    return parseSpeechLog(fresh);
}

}  // namespace testsupport
