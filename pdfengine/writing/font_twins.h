// Design twins: the installed font of the same design as a font a document names (Computer Modern ->
// Latin Modern, the old URW names -> URW base 35, office fonts -> their metric-compatible families, ...),
// read from the table in font_twins.inc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdfengine {

// The twin of a font name (a /BaseFont with or without subset prefix, a PostScript name, or a family):
// a PostScript name or a family to look up among the installed fonts. A name the table does not hold as a
// whole may still have a twin through its family: "Calibri-Bold" gives "Carlito-Bold" (the style part kept
// for the twin's lookup). nullopt when the table knows neither.
std::optional<std::string> DesignTwinOf(std::string_view fontName);

}  // namespace pdfengine
