/*
 * Holds the bookmark logic behind the add command and the dialog. Adding stores the current queue
 * entry's location in the database. The view filter and the selection after a removal are pure
 * functions. A jump reuses a matching queue entry before falling back to a one-file queue.
 */
#include "history/bookmarks.h"

#include "platform/localization.h"
#include "platform/speech_queue.h"

#include <QString>

#include <algorithm>

namespace history {

bool addBookmark(const playlist::Playlist& queue, double position) {
    const playlist::QueueEntry* current = queue.currentItem();
    if (!current) return false;
    if (db::AddBookmark(current->location, position) < 0) return false;
    speech::speak(i18n::tr("Bookmark added"), true);
    return true;
}

BookmarkView initialView(const std::string& currentPath) {
    return currentPath.empty() ? BookmarkView::kAll : BookmarkView::kCurrentFile;
}

bool samePathIgnoringCase(const std::string& a, const std::string& b) {
    // Exact equality is checked first. Failing that, both paths are compared case-insensitively as
    // QStrings.
    return a == b || QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::vector<db::Bookmark> shownBookmarks(const std::vector<db::Bookmark>& all, BookmarkView view,
                                         const std::string& currentPath) {
    std::vector<db::Bookmark> shown;
    for (const db::Bookmark& b : all)
        if (view == BookmarkView::kAll || samePathIgnoringCase(b.path, currentPath)) shown.push_back(b);
    return shown;
}

int selectionAfterRemoval(int removed, int remaining) {
    if (remaining <= 0) return -1;
    // Example: removing row 4 of 5 leaves 4 rows and selects row 3. Removing row 2 keeps row 2
    // selected.
    return std::clamp(removed, 0, remaining - 1);
}

void jumpToBookmark(const db::Bookmark& bookmark, playlist::Playlist& queue, const PlayerControl& player) {
    int found = -1;
    for (int i = 0; i < queue.count() && found < 0; ++i)
        if (samePathIgnoringCase(queue.items[i].location, bookmark.path)) found = i;

    // If nothing matches, the queue becomes that one file. playItem opens the item before it
    // returns, so the seek lands in the new item. If the match is already current, only the seek
    // runs.
    if (found < 0) {
        queue.replaceItems({bookmark.path});
        found = 0;
        player.playItem(found, true);
    } else if (found != queue.currentIndex) {
        player.playItem(found, true);
    }
    player.seekTo(bookmark.position);
}

}  // namespace history
