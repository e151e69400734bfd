// Head-related impulse responses from an OpenAL Soft data set in the MinPHR02 format (the
// "default-<rate>.mhr" files of Debian's libopenal-data), little-endian:
//   "MinPHR02"; rate u32; sample type u8 (0 16-bit, 1 24-bit); channel type u8 (0 left ear
//   only, 1 both ears); HRIR size u8 (8 .. 128, a multiple of 8); field count u8 (1 .. 16);
//   per field: distance u16 (50 .. 2500 mm), elevation count u8 (5 .. 128), then one azimuth
//   count u8 (1 .. 128) per elevation; the coefficients [hrir][point][channel] as signed
//   integers; one delay byte (0 .. 63 samples) per HRIR and channel.
// Elevations run evenly from -90 degrees up to +90, azimuths evenly clockwise from the front.
// With one channel the right ear's response at azimuth a is the left ear's at 360 - a.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace effects {

struct HrtfSet {
    int rate = 0;
    int irSize = 0;    // taps per HRIR
    int channels = 1;  // 1: left ear only, 2: both
    int distanceMm = 0;
    std::vector<int> azimuths;   // per elevation, from -90 degrees up
    std::vector<int> firstHrir;  // per elevation
    std::vector<float> coefficients;   // [hrir][channel][irSize], full scale 1
    std::vector<std::uint16_t> delays; // [hrir][channel], samples

    int hrirCount() const { return static_cast<int>(delays.size()) / channels; }
    int maxDelay() const;
    // The stored HRIR nearest to the direction, for one ear (0 left, 1 right): its index and
    // the channel its coefficients are in. Degrees; azimuth clockwise from the front.
    struct Pick {
        int hrir;
        int channel;
    };
    Pick nearest(float elevationDeg, float azimuthDeg, int ear) const;
    const float* taps(Pick p) const {
        return coefficients.data() + (static_cast<std::size_t>(p.hrir) * channels + p.channel) * irSize;
    }
    int delay(Pick p) const { return delays[static_cast<std::size_t>(p.hrir) * channels + p.channel]; }
};

// Parses a whole file's bytes. On failure returns false with `reason` saying what is wrong
// ("wrong magic", "truncated", "HRIR size out of range", ...): an English key of the string
// table, translated where it is shown. With several fields, the
// farthest is kept.
bool parseMhr(const std::string& bytes, HrtfSet& set, std::string& reason);

// The same set at another sample rate: every HRIR resampled (band-limited) and every delay
// scaled.
HrtfSet resampleHrtf(const HrtfSet& set, int rate);

// Finding and reading the default data set for a stream rate.
struct HrtfLoad {
    enum Result { kOk, kNotFound, kDamaged } result = kNotFound;
    std::string file;    // the file read, or the name looked for
    std::string reason;  // for kDamaged, an English key like parseMhr's
    HrtfSet set;         // at the requested rate
};
// Looks for "openal/hrtf/default-<rate>.mhr" in $XDG_DATA_HOME (default ~/.local/share), then
// in each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share). Without a set for
// this rate, the one of the nearest rate is read and resampled.
HrtfLoad loadDefaultHrtf(int rate);

}  // namespace effects
