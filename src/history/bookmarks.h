// Bookmarks: adding one at the current position (command 800, key M), and the logic of the
// Bookmarks dialog kept apart from its window: which bookmarks it shows, where the selection
// goes after a removal, and what a jump does to the queue.
#pragma once

#include "playlist/playlist.h"
#include "storage/database.h"

#include <functional>
#include <string>
#include <vector>

namespace history {

// Adds a bookmark for the queue's current entry at `position` seconds and says "Bookmark
// added". Does nothing without a current entry; says nothing when the database refuses.
// Returns whether a bookmark was added.
bool addBookmark(const playlist::Playlist& queue, double position);

// The two views of the dialog's combo box, in its order.
enum class BookmarkView { kCurrentFile = 0, kAll = 1 };

// "Current file" when there is a current file, else "All bookmarks".
BookmarkView initialView(const std::string& currentPath);

// Paths as the dialog compares them: equal ignoring case (Unicode case folding), as the
// original user files come from a case-insensitive file system.
bool samePathIgnoringCase(const std::string& a, const std::string& b);

// The bookmarks the list shows, in the order of `all` (newest first).
std::vector<db::Bookmark> shownBookmarks(const std::vector<db::Bookmark>& all, BookmarkView view,
                                         const std::string& currentPath);

// The row to select once row `removed` is gone and `remaining` rows are left: the same index,
// or the last row when the removed one was last; -1 when the list is empty.
int selectionAfterRemoval(int removed, int remaining);

// What the dialog does to the player; the shell passes the engine's functions.
struct PlayerControl {
    std::function<void(int index, bool startPlaying)> playItem;  // opens before it returns
    std::function<void(double seconds)> seekTo;
};

// Plays the bookmark's file from its position: the queue entry with that path (ignoring case)
// when there is one (only a seek when it is already current), else a queue of that one file.
void jumpToBookmark(const db::Bookmark& bookmark, playlist::Playlist& queue, const PlayerControl& player);

}  // namespace history
