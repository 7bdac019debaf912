#include "pdfengine/fonts/encodings.h"

namespace pdfengine {

namespace {

#include "pdfengine/fonts/encodings_data.inc"

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

char16_t Windows1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
    return byte;
}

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
