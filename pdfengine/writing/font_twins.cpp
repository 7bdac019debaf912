#include "pdfengine/writing/font_twins.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace pdfengine {

namespace {

struct TwinRow {
    const char* key;
    const char* twin;
};

constexpr TwinRow kTwins[] = {
#include "pdfengine/writing/font_twins.inc"
};

// Names compare without case and spaces ("Times New Roman" is "TimesNewRoman").
std::string Folded(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string_view WithoutSubsetPrefix(std::string_view name) {
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
    return name;
}

// A row of the table with its key folded, and whether it stands for every name that begins with it.
struct FoldedRow {
    std::string key;  // folded, without the '*'
    bool prefix = false;
    const char* twin = nullptr;
};

// The table folded once: a selection asks for a twin each time it chooses a system face.
const std::vector<FoldedRow>& FoldedTwins() {
    static const std::vector<FoldedRow> rows = [] {
        std::vector<FoldedRow> folded;
        folded.reserve(std::size(kTwins));
        for (const TwinRow& row : kTwins) {
            FoldedRow entry{Folded(row.key), false, row.twin};
            if (!entry.key.empty() && entry.key.back() == '*') {
                entry.key.pop_back();
                entry.prefix = true;
            }
            folded.push_back(std::move(entry));
        }
        return folded;
    }();
    return rows;
}

// The twin of a folded name: a row of exactly that name, else the longest prefix row that begins it.
std::optional<std::string> TwinOfFolded(const std::string& folded) {
    const FoldedRow* prefixRow = nullptr;
    size_t prefixLength = 0;
    for (const FoldedRow& row : FoldedTwins()) {
        if (row.prefix) {
            if (folded.size() > row.key.size() && folded.compare(0, row.key.size(), row.key) == 0 &&
                row.key.size() > prefixLength) {
                prefixRow = &row;
                prefixLength = row.key.size();
            }
        } else if (row.key == folded) {
            return std::string(row.twin);
        }
    }
    if (prefixRow) return std::string(prefixRow->twin);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DesignTwinOf(std::string_view fontName) {
    const std::string_view name = WithoutSubsetPrefix(fontName);
    if (name.empty()) return std::nullopt;
    if (std::optional<std::string> twin = TwinOfFolded(Folded(name))) return twin;
    // "Family-Style": the family's twin with the same style part.
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
    if (std::optional<std::string> twin = TwinOfFolded(Folded(name.substr(0, dash))))
        return *twin + std::string(name.substr(dash));
    return std::nullopt;
}

}  // namespace pdfengine
