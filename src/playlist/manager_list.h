// The Playlist Manager's list logic, kept apart from its window: the numbered line texts and
// the edits it makes to the queue, each returning the lines to select afterwards so that a
// screen-reader user stays where the edit happened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/playlist.h"

namespace playlist {

// Longest line text, in characters.
constexpr std::size_t kMaxListLineChars = 511;

// "<index + 1>. <display name>" (the entry's title, else its file name), cut to
// kMaxListLineChars characters.
std::string managerLine(int index, const QueueEntry& item);
std::vector<std::string> managerLines(const Items& items);

struct RemoveOutcome {
    int removed = 0;
    int caret = -1;  // line to select afterwards; -1 when the queue is now empty
};
// Removes the selected lines. The caret goes to the first removed line, or to the last line
// when that one is now past the end.
RemoveOutcome removeSelected(Playlist& queue, const std::vector<int>& selection);

// Inserts `entries` after the caret line (at the end when the caret is not on an entry).
// Returns the first inserted line.
int insertAfterCaret(Playlist& queue, int caret, const Items& entries);

struct MoveOutcome {
    bool moved = false;
    int caret = -1;             // the first selected line, moved
    std::vector<int> selected;  // every moved line at its new place
};
// Moves the selected lines one place up (delta -1) or down (+1); nothing moves when a selected
// line is already at that edge.
MoveOutcome moveSelected(Playlist& queue, std::vector<int> selection, int delta);

}  // namespace playlist
