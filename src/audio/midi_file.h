// Just enough of a Standard MIDI File to know its length and to turn times into ticks: the
// tempo map and the tick of the last event. Reads plain SMF and RIFF RMID files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio::detail {

class MidiTiming {
public:
    // Parses the file's bytes; nothing when they are not a MIDI file.
    static std::optional<MidiTiming> parse(const std::string& bytes);

    double durationSeconds() const { return secondsAt(lastTick_); }
    double secondsAt(std::int64_t tick) const;
    std::int64_t tickAt(double seconds) const;
    // The SMF bytes (inside an RMID wrapper, the data chunk).
    const std::string& smf() const { return smf_; }

private:
    struct Tempo {
        std::int64_t tick;
        double seconds;        // time at `tick`
        double secondsPerTick; // from `tick` on
    };
    std::vector<Tempo> tempos_;
    std::int64_t lastTick_ = 0;
    std::string smf_;
};

// The largest MIDI file read (they are rarely above a few hundred kilobytes).
constexpr std::size_t kMaxMidiFileBytes = std::size_t(16) << 20;

// A MIDI file by its name (.mid, .midi, .kar, .rmi) or by its first bytes (read only from a
// regular file).
bool looksLikeMidi(const std::string& path);

}  // namespace audio::detail
