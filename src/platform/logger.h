// The diagnostic log: one UTF-8 line per event, "[YYYY-MM-DD hh:mm:ss] [TAG] message\r\n",
// appended to stateDir()/vireon.log and rotated to vireon.log.old at 1 MiB. The file is kept
// open between lines, and opened again whenever the path names another file (a rotation by a
// second instance, a deleted or replaced log). Safe from any thread; every failure is silent. Control characters and bytes that are not UTF-8 in a tag or
// a message are written as visible escapes ("\r", "\x1B", ...): an entry is always one line.
#pragma once

#include <string>

namespace logger {

constexpr long long kRotateBytes = 1048576;
constexpr int kFormatBuffer = 2048;

void start();                 // fixes the path, writes the INIT line
void stop();                  // writes the EXIT line; later calls write nothing
bool enabled();
std::string path();

void log(const char* tag, const std::string& message);
void logFormat(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For tests: start writing to `file` instead of the state folder.
void startAt(const std::string& file);

}  // namespace logger
