// Song history: titles announced by internet streams, the newest kSongHistoryLimit kept.
#include "storage/database.h"

#include "storage/database_statement.h"

namespace db {

using detail::Statement;

void AddSongTitle(const std::string& title) {
    if (!detail::connection() || title.empty()) return;
    {
        // A station repeating its metadata adds one row, not one per repetition. Only the
        // newest row counts: a title that comes back after another one is added again.
        Statement newest("SELECT title FROM song_history ORDER BY id DESC LIMIT 1;");
        if (newest.step() == SQLITE_ROW && newest.text(0) == title) return;
    }
    detail::execute("INSERT INTO song_history (title, timestamp) VALUES (?, ?);", title, detail::now());
    detail::execute("DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY id DESC LIMIT ?);",
                    kSongHistoryLimit);
}

std::vector<SongHistoryEntry> ListSongHistory() {
    return detail::selectRows("SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT ?;",
                              [](const Statement& st) {
                                  SongHistoryEntry e;
                                  e.id = st.integer(0);
                                  e.title = st.text(1);
                                  e.timestamp = st.integer64(2);
                                  return e;
                              },
                              kSongHistoryLimit);
}

void ClearSongHistory() { detail::execute("DELETE FROM song_history;"); }

}  // namespace db
