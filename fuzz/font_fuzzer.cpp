// The font decoders, one target each (FUZZ_FONT_SUBTYPES names the /Subtype values a target decodes): the
// input is a PDF, and every font dictionary of those subtypes in it is decoded the way the interpreter
// decodes shown strings, measured, and asked to encode text for writing.
#include <exception>
#include <qpdf/QPDF.hh>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "pdfengine/fonts/font_decoder.h"

namespace {

bool IsWantedSubtype(QPDFObjectHandle font) {
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    if (!subtype.isName()) return false;
    for (std::string_view wanted : {FUZZ_FONT_SUBTYPES})
        if (subtype.getName() == wanted) return true;
    return false;
}

void DecodeFont(QPDFObjectHandle font, std::string_view sample) {
    const std::shared_ptr<const pdfengine::DecodedFont> decoded = pdfengine::DecodedFont::Load(font);
    std::vector<pdfengine::DecodedGlyph> glyphs;
    for (std::string_view bytes :
         {sample, std::string_view("Hello, world", 12), std::string_view("\0\1\x20\xff", 4)}) {
        glyphs.clear();
        decoded->Decode(bytes, glyphs);
        size_t taken = 0;
        for (const auto& glyph : glyphs) taken += glyph.byteCount;
        if (taken > bytes.size()) __builtin_trap();  // never more bytes than were given
    }
    decoded->SpaceWidth();
    decoded->Vertical();
    decoded->EncodeText(u"Jane Example 42");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sample(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(true);
        pdf.processMemoryFile("fuzz input", reinterpret_cast<const char*>(data), size);
        int decoded = 0;
        for (QPDFObjectHandle object : pdf.getAllObjects()) {
            if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
            if (!IsWantedSubtype(object)) continue;
            DecodeFont(object, sample);
            if (++decoded == 16) break;
        }
    } catch (const std::exception&) {
        // qpdf could not open the input at all
    }
    return 0;
}
