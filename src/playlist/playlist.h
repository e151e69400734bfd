// The play queue: an ordered list of entries (UTF-8 local paths or URLs, each with an optional
// display title and source data: queue_entry.h) and the index of the entry being played. One instance lives for the whole run and is used on the UI
// thread only. Other code replaces or extends the queue through replaceItems/appendItems; the
// Playlist Manager edits it in place through the editing operations below.
#pragma once

#include <cstddef>
#include <vector>

#include "playlist/queue_entry.h"

namespace playlist {

// The largest queue: entries past it are left out (logged) wherever a queue is built (the
// operations below, the playlist readers, folder scans).
// At this size the settings save that Shuffle, Repeat and Options make (which rewrites the saved
// queue) and saving or restoring the queue stay well under 100 ms (bench/queue).
constexpr std::size_t kMaxQueueItems = 50000;

struct Playlist {
    Items items;
    int currentIndex = -1;  // -1 = no current entry

    int count() const { return static_cast<int>(items.size()); }
    bool empty() const { return items.empty(); }
    bool validIndex(int index) const { return index >= 0 && index < count(); }
    // The current entry, or nullptr when currentIndex is out of range.
    const QueueEntry* currentItem() const;
    // `indices` sorted, without duplicates and without values that name no entry.
    std::vector<int> validIndices(std::vector<int> indices) const;

    // Clears the queue, sets currentIndex to -1, then appends `list`. As everywhere below,
    // entries that would take the queue past kMaxQueueItems are left out and logged.
    void replaceItems(Items list);
    // Appends `list` at the end; currentIndex is unchanged.
    void appendItems(const Items& list);
    // Inserts `list` before `position` (clamped to 0..count); a current entry at or after the
    // position moves with its entry. Returns the position actually used.
    int insertItems(int position, const Items& list);
    // Removes the entries at `indices` (any order, duplicates and out-of-range values
    // ignored). The current entry keeps its place in the list; removing it sets currentIndex
    // to -1 (whatever plays keeps playing). Returns how many entries were removed.
    int removeItems(std::vector<int> indices);
    // Moves each selected entry one place up (delta -1) or down (+1), keeping the current
    // entry with its item. Returns false, changing nothing, when a selected entry is already
    // at the edge or the selection is empty/out of range.
    bool moveItems(const std::vector<int>& indices, int delta);
    void clear();
};

// The process-wide queue.
Playlist& queue();

}  // namespace playlist
