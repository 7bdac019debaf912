// Paints the cells of a VariableListView: asks the view's DrawItemProp for the cell's brush, font and text
// (the selection colours cover the brush), draws grid lines and keeps rows at the list's row height.
#pragma once

#include <QStyledItemDelegate>

class VariableListView;

class VariableCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit VariableCellDelegate(VariableListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    VariableListView& view_;
};
