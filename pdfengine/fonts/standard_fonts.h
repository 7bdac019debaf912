// The 14 standard fonts of PDF: recognising them under their own names and the usual aliases (Arial,
// TimesNewRoman, CourierNew, subset prefixes, ",Bold" styles), and their glyph widths, read from the
// metric-compatible system fonts (the URW base 35 clones, else Liberation) found with fontconfig.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
    explicit StandardFontMetrics(std::unordered_map<std::string, double> widths)
        : widths_(std::move(widths)) {}
    std::optional<double> Width(std::string_view glyphName) const;
    bool Empty() const { return widths_.empty(); }

  private:
    std::unordered_map<std::string, double> widths_;
};

// Metrics of font, loaded once per process (thread-safe). Empty metrics when no metric-compatible
// system font is installed.
const StandardFontMetrics& MetricsOf(const StandardFont& font);

}  // namespace pdfengine
