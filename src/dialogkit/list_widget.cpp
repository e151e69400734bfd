#include "dialogkit/list_widget.h"

#include "dialogkit/announce.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace dialogkit {

ListWidget::ListWidget(QWidget* parent) : QListWidget(parent) {}

void ListWidget::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // Qt sends the list's own focus event right after this handler, so the item follows on the
    // next turn of the event loop. A menu closing over the list gives the focus back without
    // the list losing its place: nothing to repeat then.
    if (event->reason() == Qt::PopupFocusReason) return;
    QPointer<ListWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) announceCurrentItem(self);
    });
}

void ListWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) QListWidget::currentChanged(current, previous);
    else QAbstractItemView::currentChanged(current, previous);
}

}  // namespace dialogkit
