// The duplicate-removal switch (with its question when custom values would be lost) and Clear.
#include "tests/window/window_test_support.h"

namespace {

const QString kSwitchWarning = QStringLiteral(
    "Change this feature will clean your variables values!\r\n Are you agree to continue with this action?");

class WindowSwitchTest : public LoadedDemoWindowTest {
  protected:
    // A list without rows also counts as all empty, so the result means something only while the
    // list has rows.
    static bool AllEmpty(const VariableListView& list) {
        for (const QString& value : CustomValues(list))
            if (!value.isEmpty()) return false;
        return true;
    }
};

TEST_F(WindowSwitchTest, WithoutCustomValuesSwitchesAtOnceAndSelectsTheFirstRows) {
    CheckBox()->click();
    EXPECT_TRUE(dialogs.Warnings.isEmpty());
    EXPECT_FALSE(CheckBox()->isChecked());
    EXPECT_TRUE(FullList()->isVisible());
    EXPECT_FALSE(UniqueList()->isVisible());
    // The hidden list is checked as well as the shown one. Qt keeps the current item and the
    // selection apart, so both are tested.
    for (const VariableListView* list : {FullList(), UniqueList()}) {
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    }
    CheckBox()->click();
    EXPECT_TRUE(CheckBox()->isChecked());
    EXPECT_TRUE(UniqueList()->isVisible());
    EXPECT_FALSE(FullList()->isVisible());
}

// Whichever list holds the typed value, OK empties both lists' custom values and switches.
TEST_F(WindowSwitchTest, OkEmptiesEveryCustomValueAndSwitches) {
    for (bool inFullList : {false, true}) {
        SCOPED_TRACE(inFullList ? "value in the full list" : "value in the unique list");
        Load();
        (inFullList ? FullList() : UniqueList())->SetCustomValue(2, QStringLiteral("typed"));
        // The first pass ends with the box switched, so its state is read after Load() and the
        // expectations below are built from it, not from a fixed start.
        const bool checkedBefore = CheckBox()->isChecked();
        // The recorder gathers warnings across passes; without this the second pass would find
        // two.
        dialogs.Warnings.clear();
        dialogs.WarningAnswer = true;
        CheckBox()->click();
        EXPECT_EQ(dialogs.Warnings, QStringList{kSwitchWarning});
        EXPECT_EQ(CheckBox()->isChecked(), !checkedBefore);
        EXPECT_TRUE(AllEmpty(*FullList()));
        EXPECT_TRUE(AllEmpty(*UniqueList()));
        // A checked box shows the unique list and an unchecked one the full list, so the full list
        // is visible now exactly when the box was checked before.
        EXPECT_EQ(FullList()->isVisible(), checkedBefore);
        EXPECT_EQ(UniqueList()->isVisible(), !checkedBefore);
    }
}

TEST_F(WindowSwitchTest, CancelRestoresTheBoxAndKeepsEverythingWithoutAskingTwice) {
    UniqueList()->SetCustomValue(0, QStringLiteral("Jane Example"));
    // The box is checked here, so this list is hidden. Its value must survive the cancel too, and
    // the snapshot covers both lists.
    FullList()->SetCustomValue(3, QStringLiteral("hidden value"));
    const QString before = StateSnapshot();
    dialogs.WarningAnswer = false;
    CheckBox()->click();
    EXPECT_EQ(dialogs.Warnings, QStringList{kSwitchWarning});  // putting the box back asks nothing
    EXPECT_TRUE(CheckBox()->isChecked());
    EXPECT_EQ(StateSnapshot(), before);

    // The switch still works afterwards: Toggling was reset.
    dialogs.WarningAnswer = true;
    CheckBox()->click();
    // The cancel kept the typed values, so the second click has to ask again: one warning from
    // each click.
    EXPECT_EQ(dialogs.Warnings.size(), 2);
    EXPECT_FALSE(CheckBox()->isChecked());
    EXPECT_TRUE(FullList()->isVisible());
}

TEST_F(WindowSwitchTest, SwitchAfterClearHasNothingToSelectAndNoError) {
    Button("btnClear")->click();
    CheckBox()->click();
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_TRUE(FullList()->isVisible());
    // Clear empties the lists but leaves the 15 records of the load in place, and switching must
    // not touch them either.
    EXPECT_EQ(window->Formats().Count(), 15);
}

TEST_F(WindowSwitchTest, ClearAndSwitchWorkBeforeAnyLoad) {
    // SetUp has already loaded the demo. This replaces that window with a fresh one on the same
    // folder, and no Load() follows.
    CreateWindow();
    Button("btnClear")->click();
    CheckBox()->click();
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_TRUE(dialogs.Warnings.isEmpty());
    EXPECT_TRUE(FullList()->isVisible());
}

}  // namespace
