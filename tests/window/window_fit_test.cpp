// The "Fit long values into their line" check box: where it is, how it starts, and that a save reads it.
#include <QFile>

#include "tests/support/poppler_page.h"
#include "tests/window/window_test_support.h"

namespace {

class WindowFitTest : public LoadedDemoWindowTest {
  protected:
    QCheckBox* FitBox() const { return window->findChild<QCheckBox*>(QStringLiteral("chkFitLongValues")); }

    // Saves with the demo's name typed as `name` and returns where the name's last word ends on page 1.
    double SavedNameEnd(const QString& name, const std::string& file) {
        UniqueList()->SetCustomValue(0, name);
        dialogs.SaveAnswers.push_back(QFile::decodeName(PathIn(file).c_str()));
        Button("btnSaveRebrandablePDF")->click();
        EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
        const std::string last = name.split(QLatin1Char(' ')).last().toStdString();
        for (const testsupport::Word& word : testsupport::Words(PathIn(file), 1))
            if (word.text == last) return word.xMax;
        ADD_FAILURE() << last << " is not on page 1";
        return 0;
    }
};

TEST_F(WindowFitTest, TheBoxIsUntickedUnderTheDuplicateRemoval) {
    QCheckBox* box = FitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Fit long values into their line"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    const QLabel* recommended = window->findChild<QLabel*>(QStringLiteral("bsSkinStdLabel2"));
    ASSERT_NE(recommended, nullptr);
    EXPECT_EQ(box->parentWidget(), CheckBox()->parentWidget());
    EXPECT_EQ(box->x(), CheckBox()->x());
    EXPECT_GE(box->y(), recommended->geometry().bottom());
    EXPECT_LE(box->geometry().bottom(), box->parentWidget()->height());
}

TEST_F(WindowFitTest, ASaveWithTheBoxTickedWritesAFittedPdf) {
    // "by Olivia Brandt" on the title page ends at the end of its name: a slightly longer name fits there
    // only when the box is ticked, and the box does not change the lists.
    const std::vector<testsupport::Word> original = testsupport::Words(PathIn("file.dat"), 1);
    double nameEnd = 0;
    for (const testsupport::Word& word : original)
        if (word.text == "Brandt") nameEnd = word.xMax;
    ASSERT_GT(nameEnd, 0);

    const QString longer = QStringLiteral("Olivia Brandtner");
    EXPECT_GT(SavedNameEnd(longer, "plain.pdf"), nameEnd + 5);
    const QString before = StateSnapshot();
    FitBox()->setChecked(true);
    EXPECT_EQ(StateSnapshot(), before);
    EXPECT_LE(SavedNameEnd(longer, "fitted.pdf"), nameEnd + 0.05);
}

}  // namespace
