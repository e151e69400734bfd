/*
 * Builds a history row as the title, a tab and the local capture time, and picks the title that
 * Copy takes, rejecting an out-of-range row or an empty title.
 */
#include "history/song_history.h"

#include "platform/time_text.h"

namespace history {

std::string songHistoryRow(const db::SongHistoryEntry& entry) {
    return entry.title + "\t" + timetext::formatLocalTime(entry.timestamp, "%Y-%m-%d %H:%M:%S");
}

std::optional<std::string> titleToCopy(const std::vector<db::SongHistoryEntry>& entries, int selectedRow) {
    if (selectedRow < 0 || selectedRow >= static_cast<int>(entries.size())) return std::nullopt;
    const std::string& title = entries[static_cast<std::size_t>(selectedRow)].title;
    if (title.empty()) return std::nullopt;
    return title;
}

}  // namespace history
