#include "dialogkit/list_rows.h"

#include "dialogkit/announce.h"

#include <QListWidget>

namespace dialogkit {

void showRows(QListWidget* list, const QStringList& lines, int caret, const std::vector<int>& selected) {
    const int count = int(lines.size());
    const int before = list->currentRow();
    const QString beforeText = before >= 0 ? list->item(before)->text() : QString();

    list->setUpdatesEnabled(false);
    for (int i = 0; i < count && i < list->count(); ++i)
        if (list->item(i)->text() != lines[i]) list->item(i)->setText(lines[i]);
    if (list->count() < count) list->addItems(lines.mid(list->count()));
    if (caret >= 0 && caret < count) {
        // Through the view first, which also moves the row a Shift selection extends from: left
        // where the keyboard last was, Shift+Up after a line was moved would reach back to the
        // line's old place. Then the caret alone selected, whatever keys are held.
        list->setCurrentIndex(list->model()->index(caret, 0));
        list->setCurrentRow(caret, QItemSelectionModel::ClearAndSelect);
        for (int line : selected)
            if (line >= 0 && line < count) list->item(line)->setSelected(true);
    } else {
        list->setCurrentRow(-1);
    }
    // Rows past the end go last: they lie after the caret, which therefore never moves to
    // one of them on the way.
    while (list->count() > count) delete list->takeItem(list->count() - 1);
    if (caret >= 0 && caret < count) list->scrollToItem(list->item(caret));
    list->setUpdatesEnabled(true);

    // A current row that stayed in place but now holds another line is read again.
    if (caret == before && caret >= 0 && caret < count && lines[caret] != beforeText) announceCurrentItem(list);
}

}  // namespace dialogkit
