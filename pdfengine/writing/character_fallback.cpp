// Laying text out over a system face with per-character fallback: a character the face lacks is drawn
// with a face of the same kind and style that fontconfig finds has it.
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pdfengine/writing/system_font_match.h"
#include "pdfengine/writing/system_fonts.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

// The fallbacks chosen so far, kept for the process; used with the FontconfigLock held.
struct FallbackCaches {
    std::map<std::pair<FaceId, char32_t>, std::optional<FaceId>> fallbacks;
    std::map<FaceId, std::vector<FaceId>> fallbacksUsed;  // per face, in order of first use
    FcCharSetPtr coverage;                                // every character some installed font has
};

FallbackCaches& Caches() {
    static FallbackCaches caches;
    return caches;
}

const char* GenericFamilyOf(FaceKind kind) {
    switch (kind) {
        case FaceKind::Serif:
            return "serif";
        case FaceKind::Mono:
            return "monospace";
        case FaceKind::Sans:
            break;
    }
    return "sans-serif";
}

// Whether any installed font has the character: answers the common "nobody has it" case (unassigned or
// private-use code points) without sorting every font for it.
bool SomeFontHas(FcConfig* config, char32_t codePoint) {
    FcCharSetPtr& coverage = Caches().coverage;
    if (!coverage) {
        coverage.reset(FcCharSetCreate());
        FcPatternPtr all(FcPatternCreate());
        FcObjectSetPtr objects(FcObjectSetBuild(FC_CHARSET, nullptr));
        if (!coverage || !all || !objects) throw std::bad_alloc();
        FcFontSetPtr fonts(FcFontList(config, all.get(), objects.get()));
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
                FcCharSetMerge(coverage.get(), charset, nullptr);
            }
        }
    }
    return FcCharSetHasChar(coverage.get(), codePoint);
}

// A face that has the character, preferring the fallbacks this face already used (so one run of text does
// not hop between fonts), then fontconfig's choice of the face's kind and style among the fonts that have it.
std::optional<FaceId> FallbackFace(const FontconfigLock& lock, FaceId face, char32_t codePoint) {
    FallbackCaches& caches = Caches();
    const auto key = std::make_pair(face, codePoint);
    if (auto cached = caches.fallbacks.find(key); cached != caches.fallbacks.end()) return cached->second;
    std::optional<FaceId> chosen;
    std::vector<FaceId>& used = caches.fallbacksUsed[face];
    for (const FaceId candidate : used) {
        if (GlyphForCharacter(candidate, codePoint) != 0) {
            chosen = candidate;
            break;
        }
    }
    FcConfig* config = lock.Config();
    if (!chosen && SomeFontHas(config, codePoint)) {
        const FaceMetrics metrics = MetricsOf(face);
        FcPatternPtr pattern(FcPatternCreate());
        FcCharSetPtr charset(FcCharSetCreate());
        if (!pattern || !charset) throw std::bad_alloc();
        FcCharSetAddChar(charset.get(), codePoint);
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(GenericFamilyOf(metrics.kind)));
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
        AddStyle(pattern.get(), (metrics.italic ? StyleItalic : 0) | (metrics.bold ? StyleBold : 0));
        FcFontSetPtr candidates = SortedCandidates(config, pattern.get());
        if (const auto usable = FirstUsable(candidates.get(), codePoint)) {
            chosen = usable->first;
            used.push_back(*chosen);
        }
    }
    caches.fallbacks.emplace(key, chosen);
    return chosen;
}

// Format characters that draw nothing: better left out than shown as a box when no font has them.
bool IsDefaultIgnorable(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

std::vector<PlacedGlyph> LayoutText(FaceId face, std::u16string_view text) {
    if (!IsKnownFace(face)) throw std::invalid_argument("unknown font face");
    std::vector<PlacedGlyph> glyphs;
    glyphs.reserve(text.size());
    for (const Utf16Character& c : DecodeUtf16(text)) {
        char32_t codePoint = c.codePoint;
        std::u16string units(text.substr(c.offset, c.length));
        if (codePoint == U'\t') {
            codePoint = U' ';
            units = u" ";
        } else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
            continue;  // control characters draw nothing
        } else if (codePoint == kReplacementCharacter) {
            units = u"\uFFFD";
        }
        FaceId drawnBy = face;
        uint32_t glyphId = GlyphForCharacter(face, codePoint);
        if (glyphId == 0) {
            FontconfigLock lock;
            if (const std::optional<FaceId> fallback = FallbackFace(lock, face, codePoint)) {
                drawnBy = *fallback;
                glyphId = GlyphForCharacter(drawnBy, codePoint);
            } else if (IsDefaultIgnorable(codePoint)) {
                continue;
            }
        }
        glyphs.push_back({drawnBy, glyphId, GlyphWidth1000(drawnBy, glyphId) / 1000.0, std::move(units)});
    }
    return glyphs;
}

double MeasureText(FaceId face, std::u16string_view text) {
    double width = 0;
    for (const PlacedGlyph& glyph : LayoutText(face, text)) width += glyph.advance;
    return width;
}

}  // namespace pdfengine
