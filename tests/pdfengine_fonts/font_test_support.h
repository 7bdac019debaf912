// Building font dictionaries for the tests and reading what a font makes of a string.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/fonts/font_decoder.h"
#include "tests/support/utf_text.h"

namespace fonttest {

// A document that owns the objects of one test.
class FontDocument {
  public:
    FontDocument() { pdf_.emptyPDF(); }

    // A dictionary from its PDF text; streams are added with WithStream.
    QPDFObjectHandle Parse(const std::string& text) { return QPDFObjectHandle::parse(text); }

    QPDFObjectHandle Stream(const std::string& data, const std::string& dict = "<<>>") {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf_, data);
        QPDFObjectHandle extra = QPDFObjectHandle::parse(dict);
        for (const auto& key : extra.getKeys()) stream.getDict().replaceKey(key, extra.getKey(key));
        return stream;
    }

    // Indirect, as fonts are in real files.
    QPDFObjectHandle Indirect(QPDFObjectHandle object) { return pdf_.makeIndirectObject(object); }

  private:
    QPDF pdf_;
};

using testsupport::Utf8;

inline std::vector<pdfengine::DecodedGlyph> DecodeAll(const pdfengine::DecodedFont& font,
                                                      const std::string& bytes) {
    std::vector<pdfengine::DecodedGlyph> glyphs;
    font.Decode(bytes, glyphs);
    return glyphs;
}

// The concatenated text of bytes in UTF-8.
inline std::string TextOf(const pdfengine::DecodedFont& font, const std::string& bytes) {
    std::u16string text;
    for (const auto& glyph : DecodeAll(font, bytes)) text += glyph.text;
    return Utf8(text);
}

inline double WidthOf(const pdfengine::DecodedFont& font, const std::string& bytes) {
    double width = 0;
    for (const auto& glyph : DecodeAll(font, bytes)) width += glyph.width;
    return width;
}

}  // namespace fonttest
