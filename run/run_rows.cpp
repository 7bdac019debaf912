/*
 * Turns variable records into list rows and reduces them to one row per key. Every key comparison
 * here goes through Folded, so UniqueListRows and SameKeyIgnoringCase agree on which keys are
 * equal.
 */
#include "run/run_rows.h"

#include <locale>
#include <unordered_set>

#include "platform/text_encoding.h"

namespace {

// Case folding independent of the process's global locale, so that the window and the command line
// group keys alike; falls back to the classic locale (ASCII only) where no UTF-8 locale is installed.
const std::ctype<wchar_t>& CaseFacet() {
    // Built once and kept for the whole process; the facet reference returned below is valid only
    // while this locale lives.
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

std::u32string ToCodePoints(const std::u16string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. A lone surrogate is kept as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

std::u32string Folded(const std::string& text) {
    std::u32string points = ToCodePoints(AnsiToUtf16(text));
    const auto& facet = CaseFacet();
    // Folds one code point to one code point, so "ß" and "SS" stay different keys.
    for (char32_t& c : points) c = static_cast<char32_t>(facet.tolower(static_cast<wchar_t>(c)));
    return points;
}

}  // namespace

// The custom value is left empty, which makes Value() return the default.
ListRow RowFromRecord(const TFormat& record) {
    ListRow row;
    row.Caption = record.TaggedText;
    row.SubItems[kDefaultValue] = record.Value;
    row.SubItems[kItemType] = record.ItemType;
    row.SubItems[kPage] = record.Page;
    row.SubItems[kLinkHandle] = record.LinkHandle;
    row.SubItems[kVariableKey] = record.Variable;
    return row;
}

std::vector<ListRow> FullListRows(const TFormats& formats) {
    std::vector<ListRow> rows;
    rows.reserve(formats.Count());
    for (int i = 0; i < formats.Count(); ++i) rows.push_back(RowFromRecord(formats.Record(i)));
    return rows;
}

std::vector<ListRow> UniqueListRows(const std::vector<ListRow>& fullRows) {
    std::vector<ListRow> unique;
    std::unordered_set<std::u32string> seen;
    for (const ListRow& row : fullRows) {
        // insert reports true only for a key not seen before: of "Name", "NAME", "City" the first
        // and third rows stay, in list order.
        if (seen.insert(Folded(row.Key())).second) unique.push_back(row);
    }
    return unique;
}

bool SameKeyIgnoringCase(const std::string& a, const std::string& b) {
    return Folded(a) == Folded(b);
}
