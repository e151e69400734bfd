// Changing a list's contents while the user is in it: rows are updated in place rather than
// rebuilt, so the screen reader is given the newly current row once and nothing else (a list
// cleared and filled again is read to the user as a new list, help text included).
#pragma once

#include <QStringList>

#include <vector>

class QListWidget;

namespace dialogkit {

// Makes the rows of `list` read `lines`, `caret` the current row (none when out of range) and
// selects `selected` as well (the caret alone when empty).
void showRows(QListWidget* list, const QStringList& lines, int caret, const std::vector<int>& selected = {});

}  // namespace dialogkit
