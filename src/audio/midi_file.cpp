/*
 * Parses a Standard MIDI File, bare or inside a RIFF RMID file, only far enough to build timing:
 * the last tick any event reaches and a sorted list of tempo segments. Each segment holds its
 * start tick, its start second and its seconds per tick. secondsAt and tickAt search that list
 * from opposite sides. looksLikeMidi decides by file extension first and then by the first 12
 * bytes.
 */
#include "audio/midi_file.h"

#include "platform/path_text.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <map>

namespace audio::detail {
namespace {

// There is no bounds check here; each caller has already ensured that four bytes exist at `at`.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint8_t(s[at]) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 16) | (std::uint32_t(std::uint8_t(s[at + 3])) << 24);
}

// The SMF inside a RIFF RMID file, or the bytes themselves.
std::string unwrapRmid(const std::string& bytes) {
    // Anything that is not RMID is returned unchanged.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "RMID") != 0) return bytes;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = le32(bytes, at + 4);
        // The data chunk is clipped to the bytes the file actually holds.
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, std::min<std::size_t>(size, bytes.size() - at - 8));
        // Odd sizes add one pad byte, so a 5-byte chunk at 12 puts the next chunk at 26.
        at += 8 + std::size_t(size) + (size & 1);  // in size_t: a size near 4 GiB must not wrap to 0
    }
    // An RMID file with no data chunk gives an empty string, which parse rejects as too short.
    return {};
}

// Reads a variable-length quantity; false past `end`.
bool readVlq(const std::string& s, std::size_t& at, std::size_t end, std::uint32_t& value) {
    value = 0;
    // At most four bytes (28 bits) are read; for example, 0x81 0x00 gives 128. A fifth
    // continuation byte fails.
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const std::uint8_t b = std::uint8_t(s[at++]);
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

std::optional<MidiTiming> MidiTiming::parse(const std::string& bytes) {
    MidiTiming t;
    t.smf_ = unwrapRmid(bytes);
    const std::string& s = t.smf_;
    // The header length must be at least 6 bytes and must fit inside the file.
    if (s.size() < 14 || s.compare(0, 4, "MThd") != 0 || be32(s, 4) < 6 || be32(s, 4) > s.size() - 8)
        return std::nullopt;
    const int tracks = (std::uint8_t(s[10]) << 8) | std::uint8_t(s[11]);
    // A negative division (high bit set) selects SMPTE timing.
    const std::int16_t division = static_cast<std::int16_t>((std::uint8_t(s[12]) << 8) | std::uint8_t(s[13]));
    if (division == 0) return std::nullopt;

    std::map<std::int64_t, std::uint32_t> tempoAt;  // tick -> microseconds per quarter note
    int tracksFound = 0;
    std::size_t at = 8 + be32(s, 4);
    // The header's track count bounds the loop, and chunks that are not MTrk still use up one
    // count each.
    for (int track = 0; track < tracks && at + 8 <= s.size(); ++track) {
        const std::size_t size = be32(s, at + 4);
        const bool isTrack = s.compare(at, 4, "MTrk") == 0;
        std::size_t p = at + 8;
        // A track's end is clipped to the file, while `at` advances by the declared size; an
        // oversized chunk therefore ends the loop.
        const std::size_t end = std::min(s.size(), p + size);
        at = p + size;
        if (!isTrack) continue;
        ++tracksFound;
        std::int64_t tick = 0;
        std::uint8_t status = 0;
        while (p < end) {
            std::uint32_t delta;
            if (!readVlq(s, p, end, delta) || p >= end) break;
            tick += delta;
            // lastTick_ is the largest tick reached across all tracks.
            t.lastTick_ = std::max(t.lastTick_, tick);
            std::uint8_t b = std::uint8_t(s[p]);
            // A data byte with no status byte reuses the previous status (running status).
            if (b & 0x80) {
                status = b;
                ++p;
            } else if (status == 0) {
                break;  // running status with nothing to run on
            }
            if (status == 0xff) {
                if (p >= end) break;
                const std::uint8_t type = std::uint8_t(s[p++]);
                std::uint32_t len;
                if (!readVlq(s, p, end, len) || p + len > end) break;
                // Tempo changes are held in a map, so a later change at the same tick, even from
                // another track, replaces an earlier one.
                if (type == 0x51 && len == 3) {
                    const std::uint32_t micros = (std::uint32_t(std::uint8_t(s[p])) << 16) |
                                                 (std::uint8_t(s[p + 1]) << 8) | std::uint8_t(s[p + 2]);
                    // A tempo of 0 would stop time (and make every seek divide by zero): ignored.
                    if (micros > 0) tempoAt[tick] = micros;
                }
                p += len;
                if (type == 0x2f) break;  // end of track
                // Meta and SysEx events clear the running status, so a data byte right after one
                // ends the track.
                status = 0;
            } else if (status == 0xf0 || status == 0xf7) {
                std::uint32_t len;
                if (!readVlq(s, p, end, len) || p + len > end) break;
                p += len;
                status = 0;
            } else {
                const int kind = status & 0xf0;
                // Program change and channel pressure carry one data byte; other channel messages
                // carry two.
                p += (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            }
        }
    }

    if (tracksFound == 0) return std::nullopt;
    if (division < 0) {
        // SMPTE time: frames per second times ticks per frame, no tempo map.
        const int fps = -(division >> 8);
        const int perFrame = division & 0xff;
        // max(1, perFrame) keeps a zero ticks-per-frame from dividing by zero.
        t.tempos_.push_back({0, 0.0, 1.0 / (fps * std::max(1, perFrame))});
        return t;
    }
    // The default is 500000 microseconds per quarter note; with division 480 that is about
    // 0.0010417 s per tick.
    double perTick = 500000.0 / 1e6 / division;  // 120 bpm until told otherwise
    t.tempos_.push_back({0, 0.0, perTick});
    for (const auto& [tick, micros] : tempoAt) {
        const Tempo& last = t.tempos_.back();
        // The start second accumulates from the previous segment; for division 480, a change at
        // tick 960 starts at 960 * 0.5 / 480 = 1.0 s.
        const double seconds = last.seconds + (tick - last.tick) * last.secondsPerTick;
        perTick = micros / 1e6 / division;
        // A change at tick 0 replaces the default segment instead of adding a zero-length one.
        if (tick == last.tick) t.tempos_.back().secondsPerTick = perTick;
        else t.tempos_.push_back({tick, seconds, perTick});
    }
    return t;
}

double MidiTiming::secondsAt(std::int64_t tick) const {
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                               [](std::int64_t t, const Tempo& e) { return t < e.tick; });
    // For any tick of 0 or more, a segment precedes the bound, because the first segment starts at
    // tick 0.
    const Tempo& e = *(it - 1);
    return e.seconds + (tick - e.tick) * e.secondsPerTick;
}

std::int64_t MidiTiming::tickAt(double seconds) const {
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), seconds,
                               [](double s, const Tempo& e) { return s < e.seconds; });
    const Tempo& e = *(it - 1);
    // The fractional tick is truncated toward zero.
    return e.tick + static_cast<std::int64_t>((seconds - e.seconds) / e.secondsPerTick);
}

bool looksLikeMidi(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot != std::string::npos) {
        const std::string ext = pathtext::asciiLower(path.substr(dot));
        if (ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi") return true;
    }
    const files::RegularFile file = files::RegularFile::open(path);
    char head[12] = {};
    // The string holds only as many bytes as readAt reports, so the RIFF test needs all 12 bytes
    // and a shorter head fails it.
    const std::string h(head, file.readAt(0, head, sizeof head));
    return h.compare(0, 4, "MThd") == 0 || (h.size() == 12 && h.compare(0, 4, "RIFF") == 0 && h.compare(8, 4, "RMID") == 0);
}

}  // namespace audio::detail
