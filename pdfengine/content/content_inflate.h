// Decompressing a zlib stream with libdeflate, which takes well under half the instructions zlib does
// (the FlateDecode filter of ISO 32000-1 7.4.4, without parameters). Only streams that decompress whole:
// damaged ones are left to qpdf's decoding, which keeps what a stream holds before its damage.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdfengine {

// Appends what compressed holds to out and returns true when compressed is exactly one whole zlib stream
// whose data fits in room bytes; otherwise returns false and leaves out as it was.
bool InflateWhole(std::string_view compressed, std::size_t room, std::string& out);

}  // namespace pdfengine
