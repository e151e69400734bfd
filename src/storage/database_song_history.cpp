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
    {
        Statement insert("INSERT INTO song_history (title, timestamp) VALUES (?, ?);");
        insert.bind(1, title);
        insert.bind(2, detail::now());
        insert.run();
    }
    Statement trim("DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY id DESC LIMIT 100);");
    trim.run();
}

std::vector<SongHistoryEntry> ListSongHistory() {
    std::vector<SongHistoryEntry> list;
    Statement st("SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT 100;");
    while (st.step() == SQLITE_ROW) {
        SongHistoryEntry e;
        e.id = st.integer(0);
        e.title = st.text(1);
        e.timestamp = st.integer64(2);
        list.push_back(std::move(e));
    }
    return list;
}

void ClearSongHistory() {
    Statement st("DELETE FROM song_history;");
    st.run();
}

}  // namespace db
