// Editing rules of both lists: only "Edit custom values" can be edited (by a click or F2), and its cells
// are pale yellow unless their row is selected.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "tests/window/window_test_support.h"

namespace {

const QColor kPaleYellow(255, 255, 221);

class WindowEditTest : public LoadedDemoWindowTest {
  protected:
    // Shows the list (both share one place) and gives it the keyboard.
    VariableListView& Showing(VariableListView* list) {
        FullList()->setVisible(list == FullList());
        UniqueList()->setVisible(list == UniqueList());
        QApplication::setActiveWindow(window.get());
        list->setFocus();
        return *list;
    }
    static QPoint CellCentre(VariableListView& list, int row, int column) {
        return list.visualRect(list.model()->index(row, column)).center();
    }
    static QLineEdit* OpenEditor(VariableListView& list, int row, int column) {
        return qobject_cast<QLineEdit*>(list.indexWidget(list.model()->index(row, column)));
    }
};

TEST_F(WindowEditTest, OnlyTheCustomValueColumnOpensAnEditorInEitherList) {
    for (VariableListView* list : {FullList(), UniqueList()}) {
        VariableListView& shown = Showing(list);
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(list->objectName().toStdString() + " column " + std::to_string(column));
            const QModelIndex cell = shown.model()->index(1, column);
            shown.edit(cell);
            QLineEdit* editor = OpenEditor(shown, 1, column);
            EXPECT_EQ(editor != nullptr, column == 2);
            if (editor != nullptr) QTest::keyClick(editor, Qt::Key_Escape);
        }
    }
}

TEST_F(WindowEditTest, ClickAndF2StartAnEditAndTheTypedTextBecomesTheCustomValue) {
    VariableListView& list = Showing(UniqueList());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 2));
    QLineEdit* editor = OpenEditor(list, 1, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Jane Example Ltd"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits in a queued call
    EXPECT_EQ(list.CustomValue(1), QStringLiteral("Jane Example Ltd"));

    // A click on another column selects the row without an editor.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 2, 0));
    EXPECT_EQ(OpenEditor(list, 2, 0), nullptr);
    EXPECT_EQ(OpenEditor(list, 2, 2), nullptr);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));

    // F2 edits the current cell, and only when it is a custom value.
    QTest::keyClick(list.viewport(), Qt::Key_F2);
    EXPECT_EQ(OpenEditor(list, 2, 0), nullptr);
    list.setCurrentIndex(list.model()->index(2, 2));
    QTest::keyClick(list.viewport(), Qt::Key_F2);
    editor = OpenEditor(list, 2, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("www.example.org"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits in a queued call
    EXPECT_EQ(list.CustomValue(2), QStringLiteral("www.example.org"));
    EXPECT_EQ(list.RowAt(2).SubItems[kCustomValue], "www.example.org");
}

TEST_F(WindowEditTest, CustomValueCellsArePaleYellowUnlessTheRowIsSelected) {
    for (VariableListView* list : {FullList(), UniqueList()}) {
        SCOPED_TRACE(list->objectName().toStdString());
        VariableListView& shown = Showing(list);
        shown.clearSelection();
        shown.topLevelItem(0)->setSelected(true);
        const QImage picture = shown.viewport()->grab().toImage();
        auto colourAt = [&](int row, int column) {
            const QRect cell = shown.visualRect(shown.model()->index(row, column));
            return picture.pixelColor(cell.center() + QPoint(cell.width() / 4, 0));  // beside the text
        };
        EXPECT_EQ(colourAt(1, 2), kPaleYellow);
        EXPECT_EQ(colourAt(3, 2), kPaleYellow);
        EXPECT_NE(colourAt(1, 1), kPaleYellow);
        EXPECT_NE(colourAt(1, 0), kPaleYellow);
        EXPECT_NE(colourAt(0, 2), kPaleYellow);  // the selected row keeps the selection colours
        EXPECT_EQ(colourAt(0, 2), colourAt(0, 1));
    }
}

}  // namespace
