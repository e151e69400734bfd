// The list of every dialog: a QListWidget that gives the screen reader its current item when,
// and only when, the list has the keyboard.
// - Whenever the list gets the focus (its dialog opening or coming back to the front, Tab or
//   Shift+Tab), the current item follows the list's own focus event, as in native lists;
//   otherwise a reader says only "list with N items".
// - While another control has the focus, a change of the current item is not reported as a
//   focus change (Qt 6.4's QListView reports it always, and the reader then follows it into
//   the list: filling the list at start or after a combo box change moved the reader there).
#pragma once

#include <QListWidget>

namespace dialogkit {

class ListWidget : public QListWidget {
public:
    explicit ListWidget(QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

}  // namespace dialogkit
