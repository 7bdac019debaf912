// The rows the window and the command line build from the variable records.
#include "run/run_rows.h"

#include <gtest/gtest.h>

namespace {

// Numbers the fields by position, so a row can be traced to its record: record 1 has "text 1",
// "default 1", page "2" and handle "11".
TFormats RecordsWithKeys(const std::vector<std::string>& keys) {
    TFormats formats;
    for (size_t i = 0; i < keys.size(); ++i) {
        auto record = std::make_unique<TFormat>();
        // Every second record is disabled, which must not keep it out of the rows.
        record->Enabled = i % 2 == 0;
        record->TaggedText = "text " + std::to_string(i);
        record->Value = "default " + std::to_string(i);
        record->ItemType = "Text";
        record->Page = std::to_string(i + 1);
        record->LinkHandle = std::to_string(10 + i);
        record->Variable = keys[i];
        // Copied before the call, because the order in which arguments are evaluated is not fixed
        // and record could already be moved from when its text is read.
        std::string key = record->TaggedText;
        formats.Add(std::move(key), std::move(record));
    }
    return formats;
}

TEST(RunRowsTest, FullListHasOneRowPerRecordWithAnEmptyCustomValue) {
    const TFormats formats = RecordsWithKeys({"a", "a"});

    const std::vector<ListRow> rows = FullListRows(formats);

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Caption, "text 1");
    const std::array<std::string, 6> expected = {"default 1", "", "Text", "2", "11", "a"};
    EXPECT_EQ(rows[1].SubItems, expected);
}

TEST(RunRowsTest, UniqueListKeepsTheFirstRowOfEachKeyIgnoringLetterCase) {
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::vector<std::string> uniqueCaptions;
    } cases[] = {
        {"case variants", {"Name", "NAME", "name"}, {"text 0"}},
        {"empty keys", {"", "x", ""}, {"text 0", "text 1"}},
        {"non-ASCII letters", {"\xC3\x84pfel", "\xC3\xA4pfel", "Apfel"}, {"text 0", "text 2"}},
        {"distinct keys keep order", {"b", "a", "B", "c"}, {"text 0", "text 1", "text 3"}},
    };
    // Letter case is ignored beyond ASCII too: C3 84 and C3 A4 are the capital and small form of
    // one letter, so record 1 drops out, while plain "Apfel" stays. An empty key counts as a key
    // like others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TFormats formats = RecordsWithKeys(c.keys);

        const std::vector<ListRow> unique = UniqueListRows(FullListRows(formats));

        std::vector<std::string> captions;
        for (const ListRow& row : unique) captions.push_back(row.Caption);
        EXPECT_EQ(captions, c.uniqueCaptions);
    }
}

}  // namespace
