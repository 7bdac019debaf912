// What the parts of system font choice share (system_fonts.h is their interface): matching a family and
// style with fontconfig, the candidates of a pattern and the first of them we can draw with. Every function
// here is called with the FontconfigLock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pdfengine/fonts/fonts.h"

namespace pdfengine {

// fontconfig takes UTF-8 without control characters; anything else cannot name a family.
bool IsUsableFamilyName(const std::string& family);

// Adds the slant and weight of style (StyleItalic, StyleBold bits) to pattern.
void AddStyle(FcPattern* pattern, int32_t style);

// The candidates for pattern in fontconfig's order of preference (the first is what FcFontMatch picks).
FcFontSetPtr SortedCandidates(FcConfig* config, FcPattern* pattern);

// The candidates for family in style, in fontconfig's order of preference.
FcFontSetPtr FamilyCandidates(FcConfig* config, const std::string& family, int32_t style);

// The first candidate we can draw with and embed (scalable sfnt, TrueType or CFF outlines); fontconfig may
// rank Type 1 or bitmap files of the same family first. When wanted is set, the candidate must have it.
std::optional<std::pair<FaceId, FcPattern*>> FirstUsable(FcFontSet* candidates,
                                                         std::optional<char32_t> wanted = std::nullopt);

// The face of family itself, or of a metric-compatible alias fontconfig declares for it, in style.
std::optional<FaceId> FindFamilyFace(const FontconfigLock& lock, const std::string& family, int32_t style);

}  // namespace pdfengine
