// Rewriting a content by splicing: the bytes of removed text-showing operators are replaced, every other
// byte stays as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/writing/writing.h"

namespace pdfengine {

// The operators that take the place of record's bytes when its pieces from cut on are removed: the kept
// strings and adjustments as a TJ, followed by the net displacement of the removed ones, so that the text
// position after it is the same. ' and " keep their line move and spacing.
std::string RemovalReplacement(const TextRecord& record, int cut);

struct Splice {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string bytes;
};

// original[0, keepUpTo) with every splice (sorted by start, not overlapping) put in place of its range.
std::string ApplySplices(const std::string& original, std::size_t keepUpTo, std::vector<Splice> splices);

}  // namespace pdfengine
