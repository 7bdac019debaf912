// Where the content interpreter gets its fonts from: the document decodes each font object once and gives it
// a process-wide handle for fntGetFont.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <utility>

#include "pdfengine/fonts/font_decoder.h"

namespace pdfengine {

// Supplies the decoded font and its process-wide handle (for fntGetFont) for a font dictionary; the
// document caches both per font object.
class FontProvider {
  public:
    virtual ~FontProvider() = default;
    virtual std::pair<std::shared_ptr<const DecodedFont>, int32_t> FontFor(QPDFObjectHandle fontDict) = 0;
};

}  // namespace pdfengine
