#include "history/ui/tab_column_delegate.h"

#include <QApplication>
#include <QPainter>

namespace history {

namespace {

constexpr int kGap = 12;          // pixels between the shortened left part and the column
constexpr int kMinLeftChars = 16;  // what a narrow list still shows of the left part

}  // namespace

TabColumnDelegate::TabColumnDelegate(int columnChars, QObject* parent)
    : QStyledItemDelegate(parent), columnChars_(columnChars) {}

void TabColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const qsizetype tab = text.lastIndexOf(u'\t');
    if (tab < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background, selection and focus frame as usual, without text.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(3, 0, -3, 0);
    const QString right = text.mid(tab + 1);
    const int rightWidth = opt.fontMetrics.horizontalAdvance(right);
    const int column = std::min(opt.fontMetrics.averageCharWidth() * columnChars_, area.width() - rightWidth);
    const QString left = opt.fontMetrics.elidedText(text.left(tab), Qt::ElideRight, std::max(0, column - kGap));

    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(QPalette::Active, role));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    painter->drawText(QRect(area.left(), area.top(), std::max(0, column - kGap), area.height()), flags | Qt::AlignLeft, left);
    painter->drawText(QRect(area.left() + std::max(0, column), area.top(), rightWidth, area.height()), flags | Qt::AlignLeft,
                      right);
    painter->restore();
}

QSize TabColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype tab = text.lastIndexOf(u'\t');
    // Wide enough for the right part and some of the left; a narrow window shortens the left
    // part instead of scrolling sideways.
    if (tab >= 0)
        size.setWidth(option.fontMetrics.averageCharWidth() * kMinLeftChars +
                      option.fontMetrics.horizontalAdvance(text.mid(tab + 1)) + 2 * kGap);
    return size;
}

}  // namespace history
