/*
 * Builds the manager's line texts and applies its edits through Playlist. Each selection is first
 * filtered with validIndices, so out-of-range lines are ignored.
 */
#include "playlist/manager_list.h"

#include <algorithm>

namespace playlist {

namespace {

// The byte length of the first `chars` UTF-8 characters of `text` (continuation bytes do not
// start a character).
std::size_t prefixBytes(std::string_view text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Counts lead bytes only and returns the offset of the lead byte after the first `chars`
        // characters, so a character's bytes are not split. Example: "é" (two bytes) then "x" with
        // chars 1 gives 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == chars) return i;
    }
    return text.size();
}

}  // namespace

std::string managerLine(int index, const QueueEntry& item) {
    std::string line = std::to_string(index + 1) + ". ";
    line += displayName(item);
    line.resize(prefixBytes(line, kMaxListLineChars));
    return line;
}

std::vector<std::string> managerLines(const Items& items) {
    std::vector<std::string> lines;
    lines.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) lines.push_back(managerLine(static_cast<int>(i), items[i]));
    return lines;
}

RemoveOutcome removeSelected(Playlist& queue, const std::vector<int>& selection) {
    const std::vector<int> valid = queue.validIndices(selection);
    RemoveOutcome out;
    if (valid.empty()) return out;
    out.removed = queue.removeItems(valid);
    out.caret = std::min(valid.front(), queue.count() - 1);
    return out;
}

int insertAfterCaret(Playlist& queue, int caret, const Items& entries) {
    // A caret of -1 or one past the end appends.
    const int position = queue.validIndex(caret) ? caret + 1 : queue.count();
    return queue.insertItems(position, entries);
}

MoveOutcome moveSelected(Playlist& queue, std::vector<int> selection, int delta) {
    selection = queue.validIndices(std::move(selection));
    MoveOutcome out;
    if (!queue.moveItems(selection, delta)) return out;
    out.moved = true;
    for (int line : selection) out.selected.push_back(line + delta);
    out.caret = out.selected.front();
    return out;
}

}  // namespace playlist
