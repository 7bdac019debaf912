// Subsetting a font program to the glyphs a document uses, with HarfBuzz, keeping glyph ids.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace pdfengine {

// The font program to embed for the face at index of the file at path, holding only glyphs (glyph ids
// unchanged, the others empty; .notdef always kept): for a TrueType face a standalone TrueType font (also
// when the file is a collection), for a CFF-based face the bare CFF table. nullopt when HarfBuzz cannot
// read or subset it.
std::optional<std::string> SubsetFontProgram(const std::string& path, int32_t index,
                                             const std::set<uint32_t>& glyphs, bool cff);

}  // namespace pdfengine
