// A variable list of the window: a report list with the caption column and six sub-items, of which the
// last two (link handle, variable key) are kept in hidden columns. Edits start by a click or F2 and only
// where CanEditCell allows; DrawItemProp may change a cell's brush, font and text before it is painted.
#pragma once

#include <QBrush>
#include <QFont>
#include <QStyle>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "run/run_rows.h"

class VariableListView final : public QTreeWidget {
    Q_OBJECT
  public:
    // Column of a sub-item: the caption is column 0, sub-item k is column k + 1.
    static constexpr int ColumnOf(int subItem) { return subItem + 1; }
    static constexpr int kRowHeight = 20;
    static constexpr int kTypeColumnWidth = 150;

    // (row, column, permission): clear the permission to refuse the edit. Column 0 is the caption.
    using CanEditCellHandler = std::function<void(int row, int column, bool& allow)>;
    // (row, sub-item (-1 for the caption), draw state, brush, font, text).
    using DrawItemPropHandler = std::function<void(int row, int subItem, QStyle::State state, QBrush& brush,
                                                   QFont& font, QString& text)>;

    explicit VariableListView(QWidget* parent = nullptr);
    using QTreeWidget::edit;  // edit(index): the public way to start an edit, through the permission

    void SetCanEditCell(CanEditCellHandler handler) { canEditCell_ = std::move(handler); }
    void SetDrawItemProp(DrawItemPropHandler handler) { drawItemProp_ = std::move(handler); }

    int RowCount() const { return topLevelItemCount(); }
    void AppendRow(const ListRow& row);
    // The rows as shown, top to bottom (after any sorting).
    ListRow RowAt(int row) const;
    std::vector<ListRow> Rows() const;
    QString CustomValue(int row) const;
    void SetCustomValue(int row, const QString& value);

    // Called by the cell painter.
    void DrawItemProp(int row, int subItem, QStyle::State state, QBrush& brush, QFont& font,
                      QString& text) const;

    // Gives the "Edit custom values" column the width its contents need, or the width left over by the
    // other columns when that is more, so that it takes the extra room of an enlarged window.
    void FitCustomValueColumn();

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SortByHeaderClick(int column);
    void FitCustomValueColumnLater();

    bool fitPending_ = false;

    CanEditCellHandler canEditCell_;
    DrawItemPropHandler drawItemProp_;
};
