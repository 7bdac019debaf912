/*
 * Takes custom values from KEY=VALUE text to the list rows, with a check at each stage that raises
 * an error naming the offending text. Keys are compared exactly throughout; ignoring case serves
 * only to word a hint.
 */
#include "cli/custom_values.h"

#include <set>

#include "cli/command_errors.h"

CustomValue ParseAssignment(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError("\"" + text + "\" is not of the form KEY=VALUE");
    // "A=b=c" gives key "A" and value "b=c"; "A=" gives an empty value, and "=x" an empty key.
    return CustomValue{text.substr(0, equals), text.substr(equals + 1)};
}

void RequireDistinctKeys(const std::vector<CustomValue>& values) {
    std::set<std::string> keys;
    for (const CustomValue& value : values) {
        if (!keys.insert(value.Key).second)
            throw UsageError("--set \"" + value.Key + "\" is given twice; give each key one value");
    }
}

void RequireKey(const std::string& key, const std::vector<ListRow>& rows) {
    for (const ListRow& row : rows) {
        if (row.Key() == key) return;
    }
    std::string message = "\"" + key + "\" is no variable of the package";
    for (const ListRow& row : rows) {
        // The first row that matches supplies the hint; the command fails either way.
        if (SameKeyIgnoringCase(row.Key(), key)) {
            message += " (keys match letter case exactly: did you mean \"" + row.Key() + "\"?)";
            break;
        }
    }
    throw CommandFailure(message + "; \"velmora list\" shows its variables");
}

void ApplyCustomValues(const std::vector<CustomValue>& values, bool removeDuplicates,
                       std::vector<ListRow>& fullRows, std::vector<ListRow>& uniqueRows) {
    std::vector<ListRow>& rows = removeDuplicates ? uniqueRows : fullRows;
    for (const CustomValue& value : values) {
        // Keys are checked one value at a time, so when a later key raises, the earlier values are
        // already in the rows.
        RequireKey(value.Key, rows);
        for (ListRow& row : rows) {
            if (row.Key() == value.Key) row.SubItems[kCustomValue] = value.Value;
        }
    }
}
