// The rows of the window's two variable lists, as the run reads them, and how they are built from the
// variable records. Shared by the window and the command line so that both hand the run the same rows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "variables/UGeneral.h"

// Sub-items of a list row, by index.
enum RowSubItem : int {
    kDefaultValue = 0,
    kCustomValue = 1,
    kItemType = 2,
    kPage = 3,
    kLinkHandle = 4,
    kVariableKey = 5,
};

// One row: the caption (the tagged text) and six sub-items (see RowSubItem). Only the custom value is
// ever changed by the user.
struct ListRow {
    std::string Caption;
    std::array<std::string, 6> SubItems;

    const std::string& Key() const { return SubItems[kVariableKey]; }
    // The value a run writes: the custom value, or the default value while the custom one is empty.
    const std::string& Value() const {
        return SubItems[kCustomValue].empty() ? SubItems[kDefaultValue] : SubItems[kCustomValue];
    }
};

// The row a loaded record gets: custom value empty, everything else from the record.
ListRow RowFromRecord(const TFormat& record);

// The full list: one row per record, in the records' order.
std::vector<ListRow> FullListRows(const TFormats& formats);

// The unique list: the first row of each variable key, keys compared ignoring letter case.
std::vector<ListRow> UniqueListRows(const std::vector<ListRow>& fullRows);

// Key comparison of the unique list: equal ignoring letter case (Unicode case folding of the 8-bit text).
bool SameKeyIgnoringCase(const std::string& a, const std::string& b);
