// Writes a four-second demo: a rising C major arpeggio of soft bell tones, 44.1 kHz stereo,
// 16-bit WAV. Used by `make run` when no file is named.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// WAV fields are little-endian: put16 writes the low byte first, and put32 writes the low half
// first as two put16 calls.
void put16(std::FILE* f, std::uint16_t v) { std::fputc(v & 0xff, f); std::fputc(v >> 8, f); }
void put32(std::FILE* f, std::uint32_t v) { put16(f, v & 0xffff); put16(f, v >> 16); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo OUT.wav\n");
        return 2;
    }
    const int rate = 44100;
    const double seconds = 4.0;
    const double notes[] = {261.63, 329.63, 392.00, 523.25};
    const std::size_t frames = static_cast<std::size_t>(rate * seconds);
    std::vector<double> mix(frames, 0.0);
    for (int n = 0; n < 4; ++n) {
        // Each of the four notes starts 0.5 s after the one before (frames 0, 22050, 44100 and
        // 66150) and rings to the end, summing into mix.
        const std::size_t start = static_cast<std::size_t>(n * 0.5 * rate);
        for (std::size_t i = start; i < frames; ++i) {
            const double t = double(i - start) / rate;
            // The envelope rises linearly over 5 ms (t * 200 reaches 1 at 0.005 s), which avoids a
            // click at the onset, then decays exponentially. The second sine, at twice the
            // frequency and 0.3 strength, adds an overtone.
            const double env = std::exp(-2.5 * t) * std::min(1.0, t * 200.0);
            mix[i] += 0.2 * env * (std::sin(2 * M_PI * notes[n] * t) + 0.3 * std::sin(4 * M_PI * notes[n] * t));
        }
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    // Each frame takes 4 bytes: two channels of 16 bits. The RIFF size is the 36 header bytes that
    // follow it plus the data.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
    std::fwrite("RIFF", 1, 4, f); put32(f, 36 + dataBytes); std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16); put16(f, 1); put16(f, 2); put32(f, rate); put32(f, rate * 4); put16(f, 4); put16(f, 16);
    std::fwrite("data", 1, 4, f); put32(f, dataBytes);
    for (std::size_t i = 0; i < frames; ++i) {
        // Clamping keeps the sum within [-1, 1], and scaling by 32000 stays inside the int16
        // range. Each sample is written twice, once for the left channel and once for the right.
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000));
        put16(f, static_cast<std::uint16_t>(s));
        put16(f, static_cast<std::uint16_t>(s));
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
