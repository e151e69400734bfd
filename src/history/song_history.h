// The Song History dialog's logic kept apart from its window: the row texts and what Copy
// takes. Titles are captured by db::AddSongTitle from the engine's metadata handling.
#pragma once

#include "storage/database.h"

#include <optional>
#include <string>
#include <vector>

namespace history {

// "title<TAB>YYYY-MM-DD hh:mm:ss", the capture time in local time.
std::string songHistoryRow(const db::SongHistoryEntry& entry);

// The title Copy puts on the clipboard: the selected entry's title without its time; nothing
// without a selection or for an empty title.
std::optional<std::string> titleToCopy(const std::vector<db::SongHistoryEntry>& entries, int selectedRow);

}  // namespace history
