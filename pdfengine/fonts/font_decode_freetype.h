// Owning handles for FreeType objects. A FreeType library is not thread-safe, so each user that may run
// in parallel with another (font loads in different document instances) holds its own.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace pdfengine {

struct FtLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtLibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDeleter>;

// A new FreeType library; null when FreeType cannot start.
inline FtLibraryPtr NewFtLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    return FtLibraryPtr(library);
}

// Horizontal advance of a glyph in em (font units / units per em); nullopt when the glyph cannot be read.
double FtAdvanceInEm(FT_Face face, FT_UInt glyph, bool* ok = nullptr);

}  // namespace pdfengine
