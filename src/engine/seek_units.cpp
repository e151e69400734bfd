/*
 * Describes each seek row in a fixed table and decides which rows can be chosen from the enabled
 * flags, the chapter setting, the queue length and whether chapters exist; cycleSeekUnit steps
 * only over available rows.
 */
#include "engine/seek_units.h"

namespace engine {
namespace {

constexpr SeekUnit kUnits[kSeekUnitCount] = {
    {1, false, "1 second"},    {5, false, "5 seconds"},   {10, false, "10 seconds"},
    {30, false, "30 seconds"}, {60, false, "1 minute"},   {300, false, "5 minutes"},
    {600, false, "10 minutes"}, {1800, false, "30 minutes"}, {3600, false, "1 hour"},
    {1, true, "1 track"},      {5, true, "5 tracks"},     {10, true, "10 tracks"},
    {0, false, "1 chapter"},
};

}  // namespace

// A row out of range falls back to row 1, the "5 seconds" unit.
const SeekUnit& seekUnit(int row) { return kUnits[(row >= 0 && row < kSeekUnitCount) ? row : 1]; }
bool isTrackUnit(int row) { return row >= kFirstTrackUnit && row < kChapterUnit; }
bool isTimeUnit(int row) { return row >= 0 && row < kFirstTrackUnit; }

bool seekUnitAvailable(int row, const SeekAvailability& a) {
    if (row == kChapterUnit) return a.chapterSeekEnabled && a.hasChapters;
    if (row < 0 || row > 11 || !a.enabled[row]) return false;
    // Track rows also need at least two queued items.
    return !isTrackUnit(row) || a.playlistCount >= 2;
}

int cycleSeekUnit(int current, int dir, const SeekAvailability& a) {
    int available = 0;
    for (int r = 0; r < kSeekUnitCount; ++r) available += seekUnitAvailable(r, a) ? 1 : 0;
    if (available == 0) return 1;
    // An unavailable current row first snaps to the first available row and then steps from there:
    // with rows 0 and 4 available, current 2 and dir +1 gives 4.
    if (!seekUnitAvailable(current, a)) {
        for (int r = 0; r < kSeekUnitCount; ++r)
            if (seekUnitAvailable(r, a)) { current = r; break; }
    }
    if (available > 1) {
        // No wrapping: with rows 0, 4 and 9 available, row 9 stepped by +1 finds nothing and stays
        // 9.
        for (int r = current + dir; r >= 0 && r < kSeekUnitCount; r += dir)
            if (seekUnitAvailable(r, a)) return r;
    }
    return current;
}

int firstEnabledTimeUnit(const std::array<bool, 12>& enabled) {
    for (int r = 0; r < kFirstTrackUnit; ++r)
        if (enabled[r]) return r;
    return -1;
}

}  // namespace engine
