/*
 * Each cell is painted in three steps: the style option is filled from the model, the view's hook
 * may change it, and the widget's style draws the result before the grid lines go on top.
 */
#include "window/window_list_delegate.h"

#include <QApplication>
#include <QPainter>

#include "window/window_list_view.h"

namespace {
const QColor kGridLine(0xD4, 0xD4, 0xD4);
}

// The view is also the QObject parent, so it deletes the delegate and the reference stays valid.
VariableCellDelegate::VariableCellDelegate(VariableListView& view)
    : QStyledItemDelegate(&view), view_(view) {}

void VariableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    QBrush brush = cell.backgroundBrush;
    QFont font = cell.font;
    QString text = cell.text;
    // Sub-items count from the second column: column 0 gives -1, the caption, and column 3 gives
    // sub-item 2.
    view_.DrawItemProp(index.row(), index.column() - 1, cell.state, brush, font, text);
    // A selected row keeps the selection colours over whatever brush the cell asked for.
    if (!(cell.state & QStyle::State_Selected)) cell.backgroundBrush = brush;
    cell.font = font;
    cell.text = text;
    const QWidget* widget = cell.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    painter->save();
    painter->setPen(kGridLine);
    // Only the bottom and right edges are drawn, so neighbouring cells share one line.
    painter->drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
    painter->drawLine(cell.rect.topRight(), cell.rect.bottomRight());
    painter->restore();
}

QSize VariableCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(VariableListView::kRowHeight);
    return size;
}
