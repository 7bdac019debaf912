/*
 * Opens font files through FreeType, keeps them open and answers questions about their glyphs and
 * metrics by id. RegisterFace is the way in: it checks the outlines, computes the metrics once and
 * appends an Entry whose position becomes the id. The other public functions look that Entry up
 * again; all but IsKnownFace throw std::invalid_argument for an id that was not handed out. Each
 * public function holds the one table mutex for its whole lookup, because FreeType faces carry
 * mutable state and the width cache grows during reads.
 */
#include "pdfengine/fonts/font_face_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace pdfengine {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

struct Entry {
    FaceFile file;
    FacePtr face;
    FaceMetrics metrics;
    bool cidKeyed = false;
    // Rounded widths by glyph id, filled on demand by GlyphWidth1000.
    std::unordered_map<uint32_t, double> widths;
};

// Library before entries: the faces are closed before the library that made them.
struct FaceTable {
    std::mutex mutex;
    LibraryPtr library;
    std::deque<Entry> entries;  // a deque keeps references to FaceFile valid while it grows
    std::map<std::pair<std::string, int32_t>, FaceId> ids;
    std::set<std::pair<std::string, int32_t>> rejected;  // files we cannot use, not opened again
};

// Built on first use; C++ makes that initialisation safe when several threads arrive at once.
FaceTable& Table() {
    static FaceTable table;
    return table;
}

// The caller must already hold table.mutex, which is not recursive. With three entries, ids 0 to 2
// pass while -1 and 3 throw.
Entry& EntryOf(FaceTable& table, FaceId face) {
    if (face < 0 || size_t(face) >= table.entries.size()) throw std::invalid_argument("unknown font face");
    return table.entries[size_t(face)];
}

// A PDF name must not hold delimiters or white space; PostScript names normally have none anyway.
std::string PdfSafeName(const char* name) {
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) out.push_back(char(c));
    }
    // A null name, or one with no character left, becomes "Font"; "My Font(1)" becomes "MyFont1".
    return out.empty() ? "Font" : out;
}

bool Contains(const char* haystack, const char* needle) {
    return haystack && std::strstr(haystack, needle);
}

FaceKind KindOf(FT_Face face, const TT_OS2* os2) {
    // Tested before the serif styles, since a monospaced face may have serifs too.
    if (FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[3] == 9)) return FaceKind::Mono;
    // Panose family "Latin text" with a serif style 2..10 (cove ... triangle); 11..13 are the sans styles.
    if (os2 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10) return FaceKind::Serif;
    // The other serif styles of this family, 0 and 1 included, count as sans without a look at the
    // name.
    if (os2 && os2->panose[0] == 2) return FaceKind::Sans;
    // Many CFF fonts leave panose empty: go by the family name.
    const char* family = face->family_name;
    // The order decides names that match twice: "Sans Mono" is Mono, and "Sans Serif" is Sans
    // rather than Serif. Matching is case-sensitive.
    if (Contains(family, "Mono") || Contains(family, "Courier")) return FaceKind::Mono;
    if (Contains(family, "Sans")) return FaceKind::Sans;
    if (Contains(family, "Serif") || Contains(family, "Roman") || Contains(family, "Times")) {
        return FaceKind::Serif;
    }
    return FaceKind::Sans;
}

// Needs a face that passed IsEmbeddableOutlineFont: units_per_EM is a divisor here, and the lookup
// of 'H' uses the charmap selected there.
FaceMetrics ComputeMetrics(FT_Face face) {
    const double scale = 1000.0 / face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    FaceMetrics m;
    m.bbox = {face->bbox.xMin * scale, face->bbox.yMin * scale, face->bbox.xMax * scale,
              face->bbox.yMax * scale};
    m.ascent = face->ascender * scale;
    m.descent = face->descender * scale;
    // The OS/2 table has sCapHeight only from version 2 on. Failing that, the top of the glyph 'H'
    // is measured in font units, and as a last resort 70% of the ascent is taken, so 900 gives
    // 630.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
        m.capHeight = os2->sCapHeight * scale;
    } else if (FT_UInt h = FT_Get_Char_Index(face, 'H');
               h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        m.capHeight = face->glyph->metrics.horiBearingY * scale;
    } else {
        m.capHeight = m.ascent * 0.7;
    }
    // The angle is stored as 16.16 fixed point: -786432 means -12 degrees.
    m.italicAngle = post ? post->italicAngle / 65536.0 : 0.0;
    // Weight 400 leads to a stemV of 96 and weight 700 to 169; the floor of 100 applied below
    // keeps it from dropping under 22.
    const int weight = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    // The usual estimate of the dominant vertical stem from the weight class.
    m.stemV = std::round(10 + 220.0 * (std::max(weight, 100) - 50) / 900);
    m.fixedPitch = FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[3] == 9);
    m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) || m.italicAngle != 0;
    m.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) || weight >= 600;
    m.kind = KindOf(face, os2);
    return m;
}

// With no buffer and a length of 0, FreeType only reports the table's size, so nothing is copied.
bool HasTable(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// A scalable sfnt font with TrueType (glyf) or CFF outlines and a Unicode cmap: what we can draw and embed.
bool IsEmbeddableOutlineFont(FT_Face face) {
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;
    const char* format = FT_Get_Font_Format(face);
    const bool outlines = format && ((std::strcmp(format, "CFF") == 0 && HasTable(face, TTAG_CFF)) ||
                                     (std::strcmp(format, "TrueType") == 0 && HasTable(face, TTAG_glyf)));
    // Selecting the charmap also leaves it active on the face, and later FT_Get_Char_Index calls
    // depend on that.
    return outlines && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
}

}  // namespace

std::optional<FaceId> RegisterFace(const std::string& path, int32_t index) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (auto found = table.ids.find({path, index}); found != table.ids.end()) return found->second;
    if (!table.library) {
        FT_Library library = nullptr;
        // A failed start of FreeType is not recorded in rejected, so a later call tries again.
        if (FT_Init_FreeType(&library) != 0) return std::nullopt;
        table.library.reset(library);
    }
    const auto key = std::make_pair(path, index);
    if (table.rejected.count(key)) return std::nullopt;
    FT_Face raw = nullptr;
    // FreeType takes a negative index as a query about the file rather than a face to load, so it
    // is refused first.
    if (index < 0 || FT_New_Face(table.library.get(), path.c_str(), index, &raw) != 0) {
        table.rejected.insert(key);
        return std::nullopt;
    }
    // Owned from here on, so the early return below closes the face, still under the lock.
    FacePtr face(raw);
    if (!IsEmbeddableOutlineFont(face.get())) {
        table.rejected.insert(key);
        return std::nullopt;
    }
    const bool cff = std::strcmp(FT_Get_Font_Format(face.get()), "CFF") == 0;

    Entry entry;
    entry.file = {path, index, PdfSafeName(FT_Get_Postscript_Name(face.get())), cff};
    entry.metrics = ComputeMetrics(face.get());
    FT_Bool cidKeyed = 0;
    entry.cidKeyed = cff && FT_Get_CID_Is_Internally_CID_Keyed(face.get(), &cidKeyed) == 0 && cidKeyed;
    entry.face = std::move(face);
    // The id is the position the entry is about to take. Entries are not removed or reordered, so
    // it stays valid.
    const FaceId id = FaceId(table.entries.size());
    table.entries.push_back(std::move(entry));
    table.ids.emplace(std::make_pair(path, index), id);
    return id;
}

bool IsKnownFace(FaceId face) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return face >= 0 && size_t(face) < table.entries.size();
}

// The reference outlives the lock; this works because an entry's file is not changed after
// registration.
const FaceFile& FaceFileOf(FaceId face) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return EntryOf(table, face).file;
}

uint32_t GlyphForCharacter(FaceId face, char32_t codePoint) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return FT_Get_Char_Index(EntryOf(table, face).face.get(), codePoint);
}

double GlyphWidth1000(FaceId face, uint32_t glyphId) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    Entry& entry = EntryOf(table, face);
    if (auto found = entry.widths.find(glyphId); found != entry.widths.end()) return found->second;
    FT_Fixed advance = 0;
    // A glyph whose advance cannot be read gets width 0, and that answer is cached as well.
    if (FT_Get_Advance(entry.face.get(), glyphId, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    // Scaled by 1000 twice, rounded, then divided once to keep three decimals: 1229 units of 2048
    // give 600.098.
    const double width = std::round(advance * 1000.0 * 1000.0 / entry.face->units_per_EM) / 1000.0;
    entry.widths.emplace(glyphId, width);
    return width;
}

uint32_t CidOfGlyph(FaceId face, uint32_t glyphId) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    Entry& entry = EntryOf(table, face);
    FT_UInt cid = 0;
    // A failed CID lookup falls through to the glyph id, as for fonts that are not CID-keyed.
    if (entry.cidKeyed && FT_Get_CID_From_Glyph_Index(entry.face.get(), glyphId, &cid) == 0) return cid;
    return glyphId;
}

bool IsCidKeyed(FaceId face) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return EntryOf(table, face).cidKeyed;
}

// Returns a copy, so the caller holds nothing that belongs to the table.
FaceMetrics MetricsOf(FaceId face) {
    FaceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return EntryOf(table, face).metrics;
}

}  // namespace pdfengine
