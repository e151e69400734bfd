// Draws list rows of the form "left<TAB>right" as two columns: the right parts line up at one
// column, the left part is shortened with "..." when it would reach it. The row's text (read
// by screen readers) is unchanged.
#pragma once

#include <QStyledItemDelegate>

namespace history {

class TabColumnDelegate : public QStyledItemDelegate {
public:
    // `columnChars`: where the right column starts, in average character widths of the font.
    TabColumnDelegate(int columnChars, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int columnChars_;
};

}  // namespace history
