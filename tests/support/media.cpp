/*
 * Builds test media: ffmpeg runs the ffmpeg program as a child process and waits for it, and
 * makeSine turns a tone description into ffmpeg arguments for a lavfi sine source. writeFloatWav
 * and twoNoteMidi assemble their files byte by byte without ffmpeg. WAV fields are written
 * little-endian and MIDI lengths big-endian.
 */
#include "support/media.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

bool ffmpeg(const std::vector<std::string>& args) {
    // -nostdin keeps ffmpeg off the test's standard input, and -y overwrites outputs that already
    // exist.
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into the strings of all, which must outlive the spawn; a null pointer
    // ends the list.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child killed by a signal, or one exiting with a nonzero status, counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeSine(const std::string& path, double hz, double seconds, int rate, int channels,
              const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(hz) + ":sample_rate=" + std::to_string(rate) +
                                         ":duration=" + std::to_string(seconds),
                                     "-ac", std::to_string(channels)};
    // extra comes before the path, so its options apply to this output.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return ffmpeg(args);
}

bool writeFloatWav(const std::string& path, const std::vector<float>& samples, int rate, int channels) {
    std::string header = "RIFF";
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto le16 = [&](std::uint16_t v) {
        header += static_cast<char>(v & 0xff);
        header += static_cast<char>(v >> 8);
    };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    // The RIFF size counts everything after this field, 36 header bytes plus the data: 4036 for
    // 1000 samples.
    le32(36 + bytes);
    header += "WAVEfmt ";
    le32(16);
    le16(3);  // IEEE float
    le16(static_cast<std::uint16_t>(channels));
    le32(static_cast<std::uint32_t>(rate));
    // For 4-byte samples at 44100 Hz stereo this gives 352800 bytes a second and 8 bytes a frame.
    le32(static_cast<std::uint32_t>(rate * channels * 4));
    le16(static_cast<std::uint16_t>(channels * 4));
    le16(32);
    header += "data";
    le32(bytes);
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

std::string twoNoteMidi() {
    const unsigned char track[] = {
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,  // tempo 500000 us per quarter
        0x00, 0xc0, 0x00,                          // piano
        0x00, 0x90, 60, 100,                       // C4 on
        0x60, 0x80, 60, 0,                         // 96 ticks later: off
        0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90,  // tempo 250000
        0x00, 0x90, 64, 100,                       // E4 on
        0x60, 0x80, 64, 0,                         // off
        0x00, 0xff, 0x2f, 0x00,                    // end of track
    };
    // The length 14 is given explicitly because the literal holds NUL bytes.
    std::string smf("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    smf += "MTrk";
    const std::size_t n = sizeof track;
    // The track length is written as four big-endian bytes whose top two are zero, enough for a
    // track under 64 KiB.
    smf += {'\0', '\0', static_cast<char>(n >> 8), static_cast<char>(n & 0xff)};
    smf.append(reinterpret_cast<const char*>(track), n);
    return smf;
}

}  // namespace testsupport
