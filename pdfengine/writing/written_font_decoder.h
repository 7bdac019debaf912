// Reading back the text we write, before the document is saved: our embedded Type 0 fonts only get their
// /W and /ToUnicode when the document is written, so until then they are decoded from the tables that
// EmbeddedFonts keeps while it encodes (code -> glyph -> text), and the face's own advances.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

// What has been encoded with one written font so far. EmbeddedFonts adds to it; decoders read it.
struct WrittenCodes {
    std::map<uint32_t, uint32_t> glyphOfCode;   // 2-byte code (= CID) -> glyph id of the face
    std::map<uint32_t, std::u16string> textOf;  // code -> the text it was first written for
};

// A decoder of the written font of face that sees every code encoded with it up to the moment of
// decoding. description is what the written font's descriptor says (BaseFont without the subset tag,
// which depends on the final glyph set).
std::shared_ptr<const DecodedFont> MakeWrittenFontDecoder(FaceId face,
                                                          std::shared_ptr<const WrittenCodes> codes,
                                                          FontDescription description);

}  // namespace pdfengine
