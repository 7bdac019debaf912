#include "pdfengine/fonts/encodings.h"

namespace pdfengine {

namespace {

#include "pdfengine/fonts/encodings_data.inc"

}  // namespace

const EncodingTable& EncodingGlyphNames(BaseEncoding encoding) {
    switch (encoding) {
        case BaseEncoding::Standard:
            return kStandardEncoding;
        case BaseEncoding::WinAnsi:
            return kWinAnsiEncoding;
        case BaseEncoding::MacRoman:
            return kMacRomanEncoding;
        case BaseEncoding::MacExpert:
            // Expert fonts put small capitals and figures where Standard has the letters and digits they
            // stand for; without a table of their own, Standard gives the text that a reader expects.
            return kStandardEncoding;
        case BaseEncoding::PdfDoc:
            // Not meant for fonts; where a producer uses it anyway it agrees with WinAnsi on the printable
            // ASCII and Latin-1 codes.
            return kWinAnsiEncoding;
        case BaseEncoding::Symbol:
            return kSymbolEncoding;
        case BaseEncoding::ZapfDingbats:
            return kZapfDingbatsEncoding;
    }
    return kStandardEncoding;
}

std::optional<BaseEncoding> BaseEncodingFromName(std::string_view pdfName) {
    if (pdfName == "StandardEncoding") return BaseEncoding::Standard;
    if (pdfName == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
    if (pdfName == "MacRomanEncoding") return BaseEncoding::MacRoman;
    if (pdfName == "MacExpertEncoding") return BaseEncoding::MacExpert;
    if (pdfName == "PDFDocEncoding") return BaseEncoding::PdfDoc;
    return std::nullopt;
}

}  // namespace pdfengine
