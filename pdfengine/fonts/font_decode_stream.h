// Reading the streams of fonts (programs, CMaps, CIDToGIDMap) with a bound on their decoded size, so that
// a hostile stream that inflates without end cannot exhaust memory.
#pragma once

#include <cstddef>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "pdfengine/limits.h"

namespace pdfengine {

// The decoded data of a stream; nullopt when it is no stream, its filters fail or it exceeds limit.
std::optional<std::string> StreamText(QPDFObjectHandle stream, size_t limit = kMaxFontStreamBytes);

}  // namespace pdfengine
