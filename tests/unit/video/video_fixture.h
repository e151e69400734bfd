// Generated video files for the player's tests (ffmpeg lavfi: a test pattern with a tone).
#pragma once

#include "support/media.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace videotest {

// 320x240 test pattern with a 440 Hz tone, `seconds` long, H.264 and AAC in `path`.
inline bool makeTestVideo(const std::string& path, double seconds = 3.0) {
    const std::string d = std::to_string(seconds);
    return testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + d, "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=" + d, "-c:v", "libx264", "-preset", "ultrafast",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

// The same with two audio tracks (the second titled "Commentary", French) and a subtitle track
// titled "English" that is not selected at the start.
inline bool makeTracksVideo(const std::string& path, const std::string& srt) {
    return testsupport::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=3", "-f", "lavfi", "-i", "sine=frequency=880:duration=3", "-i", srt, "-map", "0:v",
         "-map", "1:a", "-map", "2:a", "-map", "3:s", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "title=Commentary",
         "-metadata:s:a:1", "language=fra", "-metadata:s:s:0", "title=English", "-metadata:s:s:0", "language=eng",
         "-disposition:s:0", "0", path});
}

inline const char* kSubtitleText = "1\n00:00:00,000 --> 00:00:03,000\nHello\n\n";

// Polls `done` every 10 ms until it holds or `seconds` pass.
inline bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace videotest
