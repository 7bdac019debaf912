// Predefined CMaps (named encodings of composite fonts, such as UniJIS-UCS2-H): read from the CMap
// files of Debian's poppler-data when installed, parsed once per process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdfengine/fonts/cmap_parser.h"

namespace pdfengine {

// The program text of the predefined CMap name; nullopt when the name is not a plain CMap name or no
// such file is installed.
std::optional<std::string> PredefinedCMapProgram(std::string_view name);

// The parsed CMap name (usecmap resolved), shared and cached; nullptr when it is not installed. depth is
// that of a usecmap naming it (a CMap::Resolver).
std::shared_ptr<const CMap> PredefinedCMap(std::string_view name, int depth = 0);

}  // namespace pdfengine
