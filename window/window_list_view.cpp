#include "window/window_list_view.h"

#include <QHeaderView>
#include <QTimer>
#include <algorithm>

#include "platform/text_encoding.h"
#include "window/window_list_delegate.h"

namespace {

constexpr int kSubItemCount = 6;
constexpr int kColumnCount = kSubItemCount + 1;
const QColor kSelectionColour(0xB4, 0xB4, 0xB4);  // the classic colour of an active window's border

QString ToQString(const std::string& text) {
    const std::u16string utf16 = AnsiToUtf16(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

std::string FromQString(const QString& text) {
    return Utf16ToAnsi(text.toStdU16String());
}

}  // namespace

VariableListView::VariableListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(kColumnCount);
    setHeaderLabels({QStringLiteral("Tagged text and links"), QStringLiteral("Default values"),
                     QStringLiteral("Edit custom values"), QStringLiteral("Type"), QStringLiteral("Page"),
                     QString(), QString()});
    setColumnHidden(ColumnOf(kLinkHandle), true);
    setColumnHidden(ColumnOf(kVariableKey), true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    setItemDelegate(new VariableCellDelegate(*this));

    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, kSelectionColour);
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(colours);

    QHeaderView* columns = header();
    columns->setFont(QFont(QStringLiteral("Tahoma"), 8));
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(-1, Qt::AscendingOrder);  // rows keep the file's order until a header click
    columns->setStretchLastSection(false);
    for (int column = 0; column < ColumnOf(kCustomValue); ++column)
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Sized to its contents too, and given the room the others leave (FitCustomValueColumn).
    columns->setSectionResizeMode(ColumnOf(kCustomValue), QHeaderView::Interactive);
    columns->setSectionResizeMode(ColumnOf(kItemType), QHeaderView::Interactive);
    columns->resizeSection(ColumnOf(kItemType), kTypeColumnWidth);
    connect(columns, &QHeaderView::sectionClicked, this, &VariableListView::SortByHeaderClick);
    // Rows and values change the widths the contents need; the columns follow once the changes are done.
    connect(model(), &QAbstractItemModel::dataChanged, this, &VariableListView::FitCustomValueColumnLater);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &VariableListView::FitCustomValueColumnLater);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &VariableListView::FitCustomValueColumnLater);
    connect(columns, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != ColumnOf(kCustomValue)) FitCustomValueColumnLater();
    });

    // A click into a cell starts an edit there (where the permission allows it), as F2 does. The protected
    // overload, because the public one warns on stderr about every refused edit.
    connect(this, &QTreeWidget::clicked, this,
            [this](const QModelIndex& index) { edit(index, AllEditTriggers, nullptr); });
}

void VariableListView::AppendRow(const ListRow& row) {
    auto* item = new QTreeWidgetItem(this);  // owned by the list
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, ToQString(row.Caption));
    for (int subItem = 0; subItem < kSubItemCount; ++subItem)
        item->setText(ColumnOf(subItem), ToQString(row.SubItems[subItem]));
}

ListRow VariableListView::RowAt(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    ListRow result;
    if (item == nullptr) return result;
    result.Caption = FromQString(item->text(0));
    for (int subItem = 0; subItem < kSubItemCount; ++subItem)
        result.SubItems[subItem] = FromQString(item->text(ColumnOf(subItem)));
    return result;
}

std::vector<ListRow> VariableListView::Rows() const {
    std::vector<ListRow> rows;
    rows.reserve(RowCount());
    for (int row = 0; row < RowCount(); ++row) rows.push_back(RowAt(row));
    return rows;
}

QString VariableListView::CustomValue(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(ColumnOf(kCustomValue)) : QString();
}

void VariableListView::SetCustomValue(int row, const QString& value) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(ColumnOf(kCustomValue), value);
}

void VariableListView::DrawItemProp(int row, int subItem, QStyle::State state, QBrush& brush, QFont& font,
                                    QString& text) const {
    if (drawItemProp_) drawItemProp_(row, subItem, state, brush, font, text);
}

bool VariableListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt also calls this for presses that only might edit (NoEditTriggers) and for triggers the list does
    // not use; the permission is asked only where an editor would really open.
    const bool opensEditor = index.isValid() && trigger != NoEditTriggers &&
                             (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (opensEditor && canEditCell_) {
        bool allow = true;
        canEditCell_(index.row(), index.column(), allow);
        if (!allow) return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

void VariableListView::FitCustomValueColumn() {
    fitPending_ = false;
    const int column = ColumnOf(kCustomValue);
    QHeaderView* columns = header();
    const int contents = std::max(sizeHintForColumn(column), columns->sectionSizeHint(column));
    const int others = columns->length() - columns->sectionSize(column);
    columns->resizeSection(column, std::max(contents, viewport()->width() - others));
}

void VariableListView::FitCustomValueColumnLater() {
    if (fitPending_) return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (fitPending_) FitCustomValueColumn();
    });
}

void VariableListView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    FitCustomValueColumn();
}

void VariableListView::SortByHeaderClick(int column) {
    // The header has already turned its indicator: the first click on a column sorts ascending, a further
    // click on the same column reverses the order.
    sortItems(column, header()->sortIndicatorOrder());
}
