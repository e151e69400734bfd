#include "platform/logger.h"

#include "platform/paths.h"
#include "platform/text_clean.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace logger {
namespace {

std::mutex lock;
std::string logPath;
bool isEnabled = false;

void rotateIfFull() {
    struct stat st {};
    if (::stat(logPath.c_str(), &st) != 0 || st.st_size < kRotateBytes) return;
    const std::string old = logPath + ".old";
    ::unlink(old.c_str());
    ::rename(logPath.c_str(), old.c_str());
}

void writeLine(const char* tag, const std::string& message) {
    rotateIfFull();
    int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    // Messages carry texts from outside (server answers, tags, paths): their control
    // characters are written as escapes, so that one entry stays one line and no text can
    // pass itself off as another entry.
    line += '[';
    line += textclean::visibleControls(tag);
    line += "] ";
    line += textclean::visibleControls(message);
    line += "\r\n";
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    ::close(fd);
}

void begin(const std::string& file) {
    {
        std::lock_guard<std::mutex> g(lock);
        logPath = file;
        isEnabled = true;
    }
    log("INIT", "Vireon logger started");
}

}  // namespace

void start() {
    const std::string dir = paths::stateDir();
    paths::ensureDir(dir);
    begin(dir + "/vireon.log");
}

void startAt(const std::string& file) { begin(file); }

void stop() {
    std::lock_guard<std::mutex> g(lock);
    if (!isEnabled) return;
    writeLine("EXIT", "Vireon logger stopped");
    isEnabled = false;
}

bool enabled() {
    std::lock_guard<std::mutex> g(lock);
    return isEnabled;
}

std::string path() {
    std::lock_guard<std::mutex> g(lock);
    return logPath;
}

void log(const char* tag, const std::string& message) {
    std::lock_guard<std::mutex> g(lock);
    if (!isEnabled) return;
    writeLine(tag, message);
}

void logFormat(const char* tag, const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log(tag, buffer);
}

}  // namespace logger
