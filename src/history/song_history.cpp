#include "history/song_history.h"

#include <ctime>

namespace history {

std::string songHistoryRow(const db::SongHistoryEntry& entry) {
    const std::time_t t = static_cast<std::time_t>(entry.timestamp);
    std::tm local{};
    char when[32] = "";
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return entry.title + "\t" + when;
}

std::optional<std::string> titleToCopy(const std::vector<db::SongHistoryEntry>& entries, int selectedRow) {
    if (selectedRow < 0 || selectedRow >= static_cast<int>(entries.size())) return std::nullopt;
    const std::string& title = entries[static_cast<std::size_t>(selectedRow)].title;
    if (title.empty()) return std::nullopt;
    return title;
}

}  // namespace history
