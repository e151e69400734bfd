// The Favorites list's actions that do not need a window: moving a favorite and what is said,
// importing a file, and which row is selected after a removal.
#pragma once

#include "storage/database.h"

#include <string>
#include <vector>

namespace radio {

struct MoveOutcome {
    bool moved = false;
    int row = -1;         // the moved favorite's new row
    std::string spoken;   // "<name> moved below <name>" or "<name> moved to top", translated
};

// Moves the favorite at `row` one place (delta -1 up, +1 down) in `favorites`, stores the whole
// order and says where it went. Nothing happens at the ends or with a row out of range.
MoveOutcome moveFavorite(std::vector<db::FavoriteStation>& favorites, int row, int delta);

// The row to select after removing `row` from a list that now has `count` rows.
int rowAfterRemoval(int row, int count);

// Imports the stations of the playlist file at `path` in one transaction; the number added.
int importFavoritesFile(const std::string& path);

// What Ctrl+D says before offering `current` (the queue's current entry; null when none):
// "No stream playing", "Not a stream", "Stream already in favorites", or "" to go on.
std::string addStreamRefusal(const std::string* current, const std::vector<db::FavoriteStation>& favorites);

}  // namespace radio
