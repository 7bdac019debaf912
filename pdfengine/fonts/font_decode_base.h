// What every decoded font shares: the description fntGetFont reports.
#pragma once

#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "pdfengine/fonts/font_decoder.h"

namespace pdfengine {

// Values of FontKind: 3 is what the text writer tests for ("force bold" applies to Type 1 and CFF programs).
enum FontProgramKind : int32_t {
    kFontKindUnknown = 0,
    kFontKindTrueType = 1,
    kFontKindType1OrCff = 3,
    kFontKindType3 = 4,
};

struct FontDescription {
    std::string baseFont;
    uint32_t flags = 0;
    float italicAngle = 0;
    int32_t fontKind = kFontKindUnknown;
    FontDesign design;
    std::shared_ptr<const ProgramKerning> kerning;  // see DecodedFont::Kerning
};

// BaseFont as written, Flags, ItalicAngle and the design of descriptor (a null handle when there is none);
// FontKind is left to the caller.
FontDescription DescribeFont(QPDFObjectHandle fontDict, QPDFObjectHandle descriptor);

// Descriptor flag bits used while decoding.
inline constexpr uint32_t kFlagFixedPitch = 1;
inline constexpr uint32_t kFlagSymbolic = 4;
inline constexpr uint32_t kFlagNonSymbolic = 32;

class DecodedFontBase : public DecodedFont {
  public:
    explicit DecodedFontBase(FontDescription description) : description_(std::move(description)) {}

    const std::string& BaseFont() const override { return description_.baseFont; }
    uint32_t Flags() const override { return description_.flags; }
    float ItalicAngle() const override { return description_.italicAngle; }
    int32_t FontKind() const override { return description_.fontKind; }
    const FontDesign& Design() const override { return description_.design; }
    const ProgramKerning* Kerning() const override { return description_.kerning.get(); }

  protected:
    const FontDescription& Description() const { return description_; }

  private:
    FontDescription description_;
};

}  // namespace pdfengine
