/*
 * Raises accessibility events that Qt does not raise on its own. For a view, it sends a Focus
 * event that names the current cell. For a combo box, it selects the shown item in the popup list
 * and sends NameChanged on each change of value.
 */
#include "dialogkit/announce.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>

namespace dialogkit {

void announceCurrentItem(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    // Nothing is sent unless the view has focus, the current index is valid and an assistive tool
    // is active.
    if (!view->hasFocus() || !current.isValid() || !QAccessible::isActive()) return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!cell) return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // The event names the cell by its child index within the view's interface.
    event.setChild(list->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

void exposeComboValue(QComboBox* combo) {
    // Selected, not made current: the combo's list would report a current item as focused.
    auto select = [combo] {
        QAbstractItemView* view = combo->view();
        const QModelIndex index = combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
        if (view && view->selectionModel()) view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    };
    select();
    // The combo is the context object, so the connection ends with it, and the lambda copies
    // select, which holds only the combo pointer.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, select] {
        select();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(combo, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    });
}

}  // namespace dialogkit
