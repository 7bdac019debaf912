// What the engine sees on one page: its text records (the page's own, then those of the templates it
// draws, depth first, each template once) and its link annotations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/dynapdf.h"

struct InventoryRecord {
    int32_t Content = -1;  // -1: the page's own content; else the handle of the template holding the record
    std::u16string Text;   // the pieces' characters, in order
    std::string Font;      // base font name, empty when the engine has none
    double Size = 0.0;     // font size scaled by the record's matrices (the size as drawn in its content)
    double X = 0.0;        // origin, in the space of the content holding the record
    double Y = 0.0;
};

struct InventoryLink {
    int32_t Handle = 0;
    std::string Uri;
};

// The records of the page that is open for editing (EditPage). Raises CommandFailure when the engine
// cannot read a content.
std::vector<InventoryRecord> PageRecords(TPDF& pdf, int32_t page);

// The link annotations of every page, indexed by page number - 1.
std::vector<std::vector<InventoryLink>> LinksByPage(TPDF& pdf, int32_t pageCount);
