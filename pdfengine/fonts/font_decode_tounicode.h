// Reading a font's /ToUnicode stream into a CMap.
#pragma once

#include <optional>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/fonts/cmap_parser.h"
#include "pdfengine/fonts/font_decode_stream.h"

namespace pdfengine {

// The map of fontDict's /ToUnicode; nullopt when absent, not a stream, undecodable or mapping nothing.
// (/ToUnicode may also name a predefined map such as /Identity-H: that says nothing about Unicode.)
std::optional<CMap> LoadToUnicode(QPDFObjectHandle fontDict);

// False for texts that mean "no text" in a ToUnicode map: empty, or only U+0000 (ligatures often map so).
bool IsUsableText(const std::u16string& text);

}  // namespace pdfengine
