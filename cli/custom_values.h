// Custom values given on the command line (--set KEY=VALUE, the columns of a batch file), entered into
// the list rows the way a user types them into the window.
#pragma once

#include <string>
#include <vector>

#include "run/run_rows.h"

struct CustomValue {
    std::string Key;
    std::string Value;
};

// Splits "KEY=VALUE" at its first "=" (values such as addresses may hold more). UsageError without "=".
CustomValue ParseAssignment(const std::string& text);

// Raises UsageError when two values are given for one key (the second would silently win).
void RequireDistinctKeys(const std::vector<CustomValue>& values);

// Raises CommandFailure unless some row has exactly this key (with a hint when only letter case differs).
void RequireKey(const std::string& key, const std::vector<ListRow>& rows);

// With duplicate removal on, the value goes into the unique list's row of exactly that key (the only
// list the window shows then); with it off, into every full-list row of that key. A key that no row has
// raises CommandFailure.
void ApplyCustomValues(const std::vector<CustomValue>& values, bool removeDuplicates,
                       std::vector<ListRow>& fullRows, std::vector<ListRow>& uniqueRows);
