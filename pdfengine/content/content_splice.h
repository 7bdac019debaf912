// Rewriting a content by splicing: the bytes of removed text-showing operators are replaced, every other
// byte stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/writing/writing.h"

namespace pdfengine {

// The operators that take the place of record's bytes when its pieces from cut on are removed: the kept
// strings and adjustments as a TJ, followed by the net displacement of the removed ones, so that the text
// position after it is the same. ' and " keep their line move and spacing.
struct Replacement {
    std::string bytes;
    // Where the operators showing the kept strings begin in bytes (after the line move of ' and "): read
    // from there in the record's state, they give what the record then reads as.
    std::size_t showStart = 0;
};

// data: the bytes the record was read from.
Replacement RemovalReplacement(const std::string& data, const InterpretedContent& content,
                               const TextRecord& record, int cut);

// As RemovalReplacement, with text written in place of the removed pieces put right after the kept ones,
// so that it reads back in the record's place, on its line: written holds operators for the content's
// default state, so the text object is ended, the record's CTM undone around them, and the text object
// begun again at the record's line and text position. nullopt when that cannot be done (the record is
// shown outside a text object, its CTM cannot be undone, or its text position cannot be set again).
std::optional<Replacement> RemovalReplacementWith(const std::string& data, const InterpretedContent& content,
                                                  const TextRecord& record, int cut,
                                                  const std::string& written);

struct Splice {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string bytes;
};

// original[0, keepUpTo) with every splice (sorted by start, not overlapping) put in place of its range.
// placedAt, when given, receives for each splice (sorted by start) where its bytes begin in the result,
// or npos when it could not be applied.
std::string ApplySplices(const std::string& original, std::size_t keepUpTo, std::vector<Splice> splices,
                         std::vector<std::size_t>* placedAt = nullptr);

// The same appended to out, splices already sorted by start, with room for roomAfter more bytes kept after
// them; placedAt counts in out.
void AppendSpliced(std::string& out, const std::string& original, std::size_t keepUpTo,
                   const std::vector<Splice>& splices, std::vector<std::size_t>* placedAt = nullptr,
                   std::size_t roomAfter = 0);

}  // namespace pdfengine
