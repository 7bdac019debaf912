// Embedding the system fonts used by written text into one document: one Type 0 font (Identity-H, /W,
// /ToUnicode) per font program per document, subset at write time with HarfBuzz keeping glyph ids.
#pragma once

#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

class EmbeddedFonts {
  public:
    explicit EmbeddedFonts(QPDF& pdf);
    ~EmbeddedFonts();
    EmbeddedFonts(const EmbeddedFonts&) = delete;
    EmbeddedFonts& operator=(const EmbeddedFonts&) = delete;

    // The indirect Type 0 font dictionary for face, created on first use and shared by every content.
    QPDFObjectHandle FontObject(FaceId face);

    // The bytes to show glyphs (all of one face) with FontObject(face): 2-byte codes, big-endian. Records
    // the glyphs and the text they stand for, for the subset, /W and /ToUnicode.
    std::string Encode(FaceId face, const std::vector<PlacedGlyph>& glyphs);

    // A decoder of fontDict when it is one of our fonts (nullptr otherwise) that reads what has been encoded
    // with it so far: the text written can be searched before Finalize fills /W and /ToUnicode. Its
    // description (BaseFont without the subset tag, Flags, ItalicAngle, FontKind) is the written
    // descriptor's.
    std::shared_ptr<const DecodedFont> DecoderFor(QPDFObjectHandle fontDict) const;

    // Writes the font programs (subsets), /W arrays and /ToUnicode maps of every face used. Called once,
    // right before the document is written. Returns false when a font could not be embedded.
    bool Finalize();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pdfengine
