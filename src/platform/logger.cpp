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

// The file stays open between lines (a line logged while audio decodes costs one write, not an
// open and a close). Each line first looks at the path: a file grown to the limit is rotated,
// and when the path no longer names the open file (rotated by another instance, deleted or
// replaced) the path is opened again.
int fd = -1;
dev_t openDevice = 0;
ino_t openInode = 0;

void closeFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool fileReady() {
    struct stat st {};
    bool exists = ::stat(logPath.c_str(), &st) == 0;
    if (exists && st.st_size >= kRotateBytes) {
        const std::string old = logPath + ".old";
        ::unlink(old.c_str());
        if (::rename(logPath.c_str(), old.c_str()) == 0) exists = false;
    }
    if (fd >= 0 && exists && st.st_dev == openDevice && st.st_ino == openInode) return true;
    closeFile();
    fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0) {
        openDevice = opened.st_dev;
        openInode = opened.st_ino;
    }
    return true;
}

void writeLine(const char* tag, const std::string& message) {
    if (!fileReady()) return;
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
}

void begin(const std::string& file) {
    {
        std::lock_guard<std::mutex> g(lock);
        closeFile();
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
    closeFile();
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
