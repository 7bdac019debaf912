// Entry point of font decoding: picks the decoder for the font dictionary's /Subtype and makes sure that no
// error in a damaged font escapes to the content interpreter.
#include "pdfengine/fonts/font_decoder.h"

#include "pdfengine/fonts/font_decode_composite.h"
#include "pdfengine/fonts/font_decode_pdf_values.h"
#include "pdfengine/fonts/font_decode_simple.h"

namespace pdfengine {

namespace {

std::string BaseFontOf(QPDFObjectHandle fontDict) {
    try {
        if (fontDict.isDictionary()) {
            QPDFObjectHandle name = fontDict.getKey("/BaseFont");
            if (name.isName()) return name.getName().substr(1);
            if (name.isString()) return name.getStringValue();
        }
    } catch (...) {
    }
    return {};
}

}  // namespace

std::shared_ptr<const DecodedFont> DecodedFont::Load(QPDFObjectHandle fontDict) {
    try {
        if (fontDict.isDictionary()) {
            if (NameOf(fontDict.getKey("/Subtype")) == "Type0") return LoadCompositeFont(fontDict);
            return LoadSimpleFont(fontDict);
        }
    } catch (...) {
        // A font we cannot read still shows its text: fall through to the fallback.
    }
    try {
        return MakeFallbackFont(BaseFontOf(fontDict));
    } catch (...) {
        return MakeFallbackFont({});
    }
}

}  // namespace pdfengine
