// The 14 standard fonts of PDF: recognising them under their own names and the usual aliases (Arial,
// TimesNewRoman, CourierNew, subset prefixes, ",Bold" styles), and their glyph widths, built in (the AFM
// metrics of the URW base 35 clones, standard_metrics_data.inc): measuring text in a font that is not
// embedded needs no system font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdfengine {

enum class StandardFamily { Helvetica, Times, Courier, Symbol, ZapfDingbats };

struct StandardFont {
    StandardFamily family;
    bool bold = false;
    bool italic = false;
    bool operator==(const StandardFont&) const = default;
};

// Which standard font a /BaseFont names, if any.
std::optional<StandardFont> IdentifyStandardFont(std::string_view baseFont);

// Glyph widths in em by glyph name.
class StandardFontMetrics {
  public:
    // count names in bytewise order, with their widths in 1/1000 em.
    constexpr StandardFontMetrics(const char* const* names, const int16_t* widths, size_t count)
        : names_(names), widths_(widths), count_(count) {}
    std::optional<double> Width(std::string_view glyphName) const;
    bool Empty() const { return count_ == 0; }

  private:
    const char* const* names_;
    const int16_t* widths_;
    size_t count_;
};

// Metrics of font (every glyph of the clone: the standard set and more).
const StandardFontMetrics& MetricsOf(const StandardFont& font);

}  // namespace pdfengine
