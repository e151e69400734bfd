// The seek units: nine time units, three track units and the chapter unit, with the rules
// for which are available and how the current one moves.
#pragma once

#include <array>
#include <string>

namespace engine {

constexpr int kSeekUnitCount = 13;  // rows 0-11 plus the chapter row
constexpr int kChapterUnit = 12;
constexpr int kFirstTrackUnit = 9;

struct SeekUnit {
    int amount;         // seconds or tracks; 0 for the chapter row
    bool tracks;        // a track row
    const char* label;  // spoken text (a translation key)
};

const SeekUnit& seekUnit(int row);
bool isTrackUnit(int row);
bool isTimeUnit(int row);

// What decides availability: the twelve enabled flags, the chapter flag, the queue length and
// whether the current item has chapters.
struct SeekAvailability {
    std::array<bool, 12> enabled {};
    bool chapterSeekEnabled = false;
    int playlistCount = 0;
    bool hasChapters = false;
};
bool seekUnitAvailable(int row, const SeekAvailability& a);

// Steps the current row by dir (-1/+1) without wrapping; returns the new row. With no row
// available the unit becomes row 1 ("5 seconds").
int cycleSeekUnit(int current, int dir, const SeekAvailability& a);

// The first enabled time row in table order, or -1.
int firstEnabledTimeUnit(const std::array<bool, 12>& enabled);

}  // namespace engine
