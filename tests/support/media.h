// Test media made at test time by the ffmpeg command-line tool.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs `ffmpeg -hide_banner -loglevel error -y <args...>`; true when it exits with 0.
bool ffmpeg(const std::vector<std::string>& args);

// A sine of `hz` Hz lasting `seconds`, at `rate` Hz with `channels` channels, written to
// `path` (the format follows the extension); `extra` goes before the output path.
bool makeSine(const std::string& path, double hz, double seconds, int rate = 44100, int channels = 2,
              const std::vector<std::string>& extra = {});

// Writes interleaved float samples to `path` as a 32-bit float WAV file (values beyond -1..1
// are kept as they are).
bool writeFloatWav(const std::string& path, const std::vector<float>& samples, int rate, int channels);

// A Standard MIDI File of two piano notes: C4 for a quarter at 120 bpm (0.5 s), then, at
// 240 bpm, E4 for a quarter (0.25 s).
std::string twoNoteMidi();

}  // namespace testsupport
