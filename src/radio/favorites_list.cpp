/*
 * Holds the Favorites tab's logic that needs no window: reordering, import, choosing the row after
 * a removal, and Ctrl+D's refusal check. moveFavorite edits the caller's vector in place and
 * stores the whole order through db.
 */
#include "radio/favorites_list.h"

#include "platform/localization.h"
#include "platform/path_text.h"
#include "radio/favorites_file.h"

#include <algorithm>
#include <utility>

namespace radio {

MoveOutcome moveFavorite(std::vector<db::FavoriteStation>& favorites, int row, int delta) {
    MoveOutcome out;
    const int target = row + delta;
    // Example: row 2 with delta -1 swaps rows 2 and 1 and reports row 1, spoken as "<row 1 name>
    // moved below <row 0 name>". Row 0 with delta -1 does nothing.
    if (row < 0 || row >= int(favorites.size()) || target < 0 || target >= int(favorites.size())) return out;
    std::swap(favorites[row], favorites[target]);
    db::SaveFavoriteOrder(favorites);
    out.moved = true;
    out.row = target;
    out.spoken = target == 0 ? favorites[0].name + i18n::tr(" moved to top")
                             : favorites[target].name + i18n::tr(" moved below ") + favorites[target - 1].name;
    return out;
}

// Example: removing the last of five rows leaves count 4, so row 4 becomes row 3. A count of 0
// gives -1, meaning no selection.
int rowAfterRemoval(int row, int count) { return count == 0 ? -1 : std::min(row, count - 1); }

int importFavoritesFile(const std::string& path) { return db::AddFavorites(readFavoritesFile(path)); }

std::string addStreamRefusal(const std::string* current, const std::vector<db::FavoriteStation>& favorites) {
    if (!current || current->empty()) return i18n::tr("No stream playing");
    if (!isStreamUrl(*current)) return i18n::tr("Not a stream");
    // URLs are compared ignoring case, so a stream that differs only in letter case counts as
    // already saved.
    for (const db::FavoriteStation& f : favorites)
        if (pathtext::equalsNoCase(f.url, *current)) return i18n::tr("Stream already in favorites");
    return {};
}

}  // namespace radio
