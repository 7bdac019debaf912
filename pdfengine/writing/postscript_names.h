// Font names read as PostScript names, the last way system font choice (system_fonts.h) finds a face.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pdfengine/fonts/fonts.h"

namespace pdfengine {

// A name that is no family read as a PostScript name: first the face of exactly that PostScript name;
// else family words and a style suffix ("Arial-BoldMT" is Arial in bold), the family then checked as any
// family name is. Nothing else is accepted.
// Called with the FontconfigLock held.
std::optional<FaceId> FindByPostscriptName(const FontconfigLock& lock, const std::string& name,
                                           int32_t style);

}  // namespace pdfengine
