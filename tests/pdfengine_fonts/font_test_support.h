// Building font dictionaries for the tests and reading what a font makes of a string.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/font_decoder.h"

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

inline std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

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
