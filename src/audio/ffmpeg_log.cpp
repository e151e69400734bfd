/*
 * Forwards FFmpeg's log to the program logger. routeFfmpegLog installs forward() as the av_log
 * callback once; forward() formats each warning or worse into one line, trims it and drops known
 * noise.
 */
#include "audio/ffmpeg_log.h"

#include "platform/logger.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace audio::detail {
namespace {

// Messages FFmpeg prints for perfectly good files (the MP3 decoder's encoder-delay trimming).
constexpr const char* kNoise[] = {
    "Could not update timestamps for skipped samples",
    "Could not update timestamps for discarded samples",
};

void forward(void* context, int level, const char* format, va_list args) {
    // Higher levels are more verbose, so info, verbose and debug messages are ignored.
    if (level > AV_LOG_WARNING) return;
    char line[1024];
    int printPrefix = 1;
    va_list copy;
    // The message is formatted through a copy of args.
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    for (const char* noise : kNoise)
        if (text.find(noise) != std::string::npos) return;
    logger::log("FFMPEG", text);
}

}  // namespace

void routeFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forward); });
}

}  // namespace audio::detail
