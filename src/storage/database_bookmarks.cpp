// Remembered positions (file_positions) and bookmarks.
#include "storage/database.h"

#include "platform/time_text.h"
#include "storage/database_statement.h"

namespace db {

using detail::Statement;

// INSERT OR REPLACE keeps one row per path, so saving the same path again overwrites its position
// and timestamp.
void SavePosition(const std::string& path, double seconds) {
    detail::execute("INSERT OR REPLACE INTO file_positions (path, position, last_updated) VALUES (?, ?, ?);", path,
                    seconds, detail::now());
}

double LoadPosition(const std::string& path) {
    Statement st("SELECT position FROM file_positions WHERE path = ?;");
    st.bind(1, path);
    // No stored row gives 0.0, the same value as a position saved at the very start.
    return st.step() == SQLITE_ROW ? st.real(0) : 0.0;
}

int AddBookmark(const std::string& path, double seconds) {
    // The created stamp comes from detail::now, so a clock installed with setClock fixes it in
    // tests.
    return detail::insertRow("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);", path, seconds,
                             detail::now());
}

std::vector<Bookmark> ListBookmarks() {
    // Newest first; bookmarks made within the same second keep that order through their ids.
    return detail::selectRows("SELECT id, path, position, created FROM bookmarks ORDER BY created DESC, id DESC;",
                              [](const Statement& st) {
                                  Bookmark b;
                                  b.id = st.integer(0);
                                  b.path = st.text(1);
                                  b.position = st.real(2);
                                  b.created = st.integer64(3);
                                  // The label is derived at read time from the path and position
                                  // and is never stored.
                                  b.label = bookmarkLabel(b.path, b.position);
                                  return b;
                              });
}

bool DeleteBookmark(int id) { return detail::execute("DELETE FROM bookmarks WHERE id = ?;", id); }

std::string bookmarkLabel(const std::string& path, double seconds) {
    // Both separators count: "C:\Music\a.mp3" and "/m/a.mp3" both give "a.mp3", and a path without
    // any separator is used whole.
    const auto cut = path.find_last_of("\\/");
    const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    return file + " @ " + timetext::formatDuration(seconds);
}

}  // namespace db
