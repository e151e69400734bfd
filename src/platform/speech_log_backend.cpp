/*
 * Appends each utterance as one flushed line to a file opened at construction. formatLine builds
 * the line, and speak writes it under a mutex so that lines from different threads never
 * interleave.
 */
#include "platform/speech_log_backend.h"

#include "platform/logger.h"

namespace speech {

SpeechLogBackend::SpeechLogBackend(const std::string& file) {
    out_ = std::fopen(file.c_str(), "a");
    if (!out_) logger::log("SPEECH", "cannot open the speech log " + file);
}

SpeechLogBackend::~SpeechLogBackend() {
    if (out_) std::fclose(out_);
}

std::string SpeechLogBackend::formatLine(long long ms, bool interrupt, const std::string& text) {
    std::string line = std::to_string(ms);
    line += interrupt ? "\ti\t" : "\t-\t";
    // Bytes are replaced one by one, so a CRLF becomes two blanks.
    for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

void SpeechLogBackend::speak(const std::string& text, bool interrupt) {
    const std::string line = formatLine(msSinceStart(), interrupt, text) + "\n";
    std::lock_guard<std::mutex> g(lock_);
    if (!out_) return;
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

}  // namespace speech
