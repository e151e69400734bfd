// libFuzzer target: the MIDI file reader (SMF header, RMID wrapper, track chunks, tempo map)
// over arbitrary bytes, and the time conversions of what it accepts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/midi_file.h"
#include "fuzz_input.h"

using fuzzinput::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto timing = audio::detail::MidiTiming::parse(bytes);
    if (!timing) return 0;
    check(timing->smf().size() <= bytes.size());
    const double length = timing->durationSeconds();
    check(std::isfinite(length) && length >= 0.0);
    // Seeking: every time from the start to past the end maps to a tick, in order.
    std::int64_t lastTick = 0;
    for (int step = 0; step <= 8; ++step) {
        const double seconds = length * step / 4.0;
        const std::int64_t tick = timing->tickAt(seconds);
        check(tick >= lastTick);
        check(std::isfinite(timing->secondsAt(tick)));
        lastTick = tick;
    }
    return 0;
}
