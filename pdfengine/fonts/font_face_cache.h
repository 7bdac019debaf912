// The process-wide table of system font faces the engine draws with: each (file, face index) gets one FaceId
// for the life of the process, with its FreeType face opened once. Everything here is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pdfengine {

// Identifies one face of one font file, unique in the process (index into a process-wide table).
using FaceId = int32_t;

// Sans-serif, serif or monospaced design: what a fallback for a missing character should look like.
enum class FaceKind { Sans, Serif, Mono };

// What the font descriptor needs, in glyph space (1000 units per em).
struct FaceMetrics {
    std::array<double, 4> bbox{};  // llx lly urx ury
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
    double italicAngle = 0;
    double stemV = 0;
    bool fixedPitch = false;
    bool italic = false;
    bool bold = false;
    FaceKind kind = FaceKind::Sans;
};

// The id of the face at index of the file at path, registering it on first use. nullopt when FreeType cannot
// open it or it is not a scalable sfnt font with TrueType or CFF outlines (the two kinds we can embed).
std::optional<FaceId> RegisterFace(const std::string& path, int32_t index);

bool IsKnownFace(FaceId face);

// File and face index of a face (for embedding), its PostScript name, and whether its outlines are CFF.
struct FaceFile {
    std::string path;
    int32_t index = 0;
    std::string postscriptName;
    bool cff = false;
};
const FaceFile& FaceFileOf(FaceId face);

// Glyph id of the character in the face's Unicode cmap; 0 when the face lacks it.
uint32_t GlyphForCharacter(FaceId face, char32_t codePoint);

// Advance width of a glyph in glyph space (1000 units per em), rounded to 1/1000 unit. This one rounded value
// is what the /W array says and what measuring reports (divided by 1000), so both agree exactly.
double GlyphWidth1000(FaceId face, uint32_t glyphId);

// For a CID-keyed CFF font the CID of a glyph (through the CFF charset); otherwise the glyph id itself.
uint32_t CidOfGlyph(FaceId face, uint32_t glyphId);
bool IsCidKeyed(FaceId face);

FaceMetrics MetricsOf(FaceId face);

}  // namespace pdfengine
