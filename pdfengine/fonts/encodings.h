// The single-byte encodings of simple fonts: the PDF base encodings and the built-in encodings of the
// Symbol and ZapfDingbats standard fonts, as glyph names per code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pdfengine {

enum class BaseEncoding {
    Standard,
    WinAnsi,
    MacRoman,
    MacExpert,
    PdfDoc,
    Symbol,
    ZapfDingbats,
};

// Glyph name per code; nullptr where the encoding defines none.
using EncodingTable = std::array<const char*, 256>;

const EncodingTable& EncodingGlyphNames(BaseEncoding encoding);

// The encoding named by a /BaseEncoding or /Encoding name ("WinAnsiEncoding", ...); nullopt for others.
std::optional<BaseEncoding> BaseEncodingFromName(std::string_view pdfName);

}  // namespace pdfengine
