/*
 * Opens a font descriptor's embedded program with FreeType and answers lookups on it: from a name,
 * character code, Unicode value or CID to a glyph, and from a glyph to its name, advance, text or
 * outline. Instances come from Open, which returns one only with a loaded face that has glyphs, so
 * the other methods use face_ unchecked. The lookups are const but share state on that face: the
 * selected charmap, the glyph slot and two reverse maps built on first use. Calls on one instance
 * therefore must not overlap between threads.
 */
#include "pdfengine/fonts/font_decode_program.h"

#include <freetype/ftadvanc.h>
#include <freetype/ftcid.h>
#include <freetype/ftfntfmt.h>
#include <freetype/tttables.h>

#include "pdfengine/fonts/font_decode_stream.h"
#include "pdfengine/fonts/glyph_list.h"
#include "platform/text_encoding.h"

namespace pdfengine {

double FtAdvanceInEm(FT_Face face, FT_UInt glyph, bool* ok) {
    // FT_LOAD_NO_SCALE makes FreeType report the advance in font units, so no size has to be set
    // on the face first. An advance of 512 in a face of 2048 units per em gives 0.25.
    FT_Fixed advance = 0;
    const bool read = glyph < static_cast<FT_UInt>(face->num_glyphs) &&
                      FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) == 0;
    if (ok) *ok = read;
    if (!read) return 0;
    // A face that reports no units per em would divide by zero; 1000 stands in for it.
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000.0;
    return static_cast<double>(advance) / unitsPerEm;
}

std::optional<EmbeddedProgram::Format> EmbeddedProgram::FormatOf(QPDFObjectHandle descriptor) {
    if (!descriptor.isDictionary()) return std::nullopt;
    // The first key holding a stream decides, in this order. Open derives its key from the result,
    // so both must agree on which key belongs to which format.
    if (descriptor.getKey("/FontFile").isStream()) return Format::Type1;
    if (descriptor.getKey("/FontFile2").isStream()) return Format::TrueType;
    QPDFObjectHandle file3 = descriptor.getKey("/FontFile3");
    if (!file3.isStream()) return std::nullopt;
    QPDFObjectHandle subtype = file3.getDict().getKey("/Subtype");
    if (subtype.isName() && subtype.getName() == "/OpenType") return Format::OpenTypeCff;  // refined on open
    return Format::Cff;
}

std::unique_ptr<EmbeddedProgram> EmbeddedProgram::Open(QPDFObjectHandle descriptor) {
    try {
        std::optional<Format> format = FormatOf(descriptor);
        if (!format) return nullptr;
        const char* key = *format == Format::Type1      ? "/FontFile"
                          : *format == Format::TrueType ? "/FontFile2"
                                                        : "/FontFile3";
        // The constructor is private, which rules out std::make_unique here.
        std::unique_ptr<EmbeddedProgram> program(new EmbeddedProgram());
        std::optional<std::string> data = StreamText(descriptor.getKey(key));
        if (!data || data->empty()) return nullptr;
        // FT_New_Memory_Face does not copy the bytes, so they move to their final, shared place
        // before the face is opened on them.
        program->data_ = std::make_shared<const std::string>(std::move(*data));
        program->library_ = NewFtLibrary();
        if (!program->library_) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(program->library_.get(),
                               reinterpret_cast<const FT_Byte*>(program->data_->data()),
                               static_cast<FT_Long>(program->data_->size()), 0, &face) != 0)
            return nullptr;
        // Ownership passes to face_ at once, so that the early return below also releases the
        // face.
        program->face_.reset(face);
        if (face->num_glyphs <= 0) return nullptr;
        if (*format == Format::OpenTypeCff) {
            // /OpenType may wrap TrueType outlines as well as CFF ones.
            const char* driver = FT_Get_Font_Format(face);
            if (!driver || std::string_view(driver) != "CFF") *format = Format::TrueType;
        }
        program->format_ = *format;
        return program;
    } catch (...) {
        return nullptr;
    }
}

bool EmbeddedProgram::HasKerning() const {
    for (const FT_ULong tag : {FT_MAKE_TAG('k', 'e', 'r', 'n'), FT_MAKE_TAG('G', 'P', 'O', 'S')}) {
        FT_ULong length = 0;
        // With a null buffer and a length of 0, FreeType only reports the table's size. The call
        // fails for a program that is not an sfnt, which then counts as having no kerning.
        if (FT_Load_Sfnt_Table(face_.get(), tag, 0, nullptr, &length) == 0 && length > 0) return true;
    }
    return false;
}

uint32_t EmbeddedProgram::GlyphCount() const {
    return static_cast<uint32_t>(face_->num_glyphs);
}

bool EmbeddedProgram::IsCidKeyed() const {
    FT_Bool isCid = 0;
    return FT_Get_CID_Is_Internally_CID_Keyed(face_.get(), &isCid) == 0 && isCid;
}

std::optional<uint32_t> EmbeddedProgram::GlyphByName(std::string_view name) const {
    if (name.empty() || !FT_HAS_GLYPH_NAMES(face_.get())) return std::nullopt;
    const std::string copy(name);
    const FT_UInt glyph = FT_Get_Name_Index(face_.get(), copy.c_str());
    // FreeType returns 0 both for an unknown name and for .notdef itself, so 0 is accepted only
    // when .notdef was asked for.
    if (glyph == 0 && copy != ".notdef") return std::nullopt;
    return glyph;
}

FT_CharMap EmbeddedProgram::FindCharmap(int platform, int encoding) const {
    for (int i = 0; i < face_->num_charmaps; ++i) {
        FT_CharMap charmap = face_->charmaps[i];
        if (charmap->platform_id == platform && charmap->encoding_id == encoding) return charmap;
    }
    return nullptr;
}

std::optional<uint32_t> EmbeddedProgram::GlyphInCharmap(FT_CharMap charmap, uint32_t code) const {
    // The charmap stays selected on the face afterwards. Code that reads characters must select
    // its own first and not rely on an earlier selection.
    if (!charmap || FT_Set_Charmap(face_.get(), charmap) != 0) return std::nullopt;
    const FT_UInt glyph = FT_Get_Char_Index(face_.get(), code);
    if (glyph == 0) return std::nullopt;
    return glyph;
}

std::optional<uint32_t> EmbeddedProgram::GlyphByUnicode(uint32_t codePoint) const {
    for (int i = 0; i < face_->num_charmaps; ++i) {
        FT_CharMap charmap = face_->charmaps[i];
        if (charmap->encoding != FT_ENCODING_UNICODE) continue;
        // A miss in one Unicode charmap moves on to the next, so a character is found if any of
        // them maps it.
        if (auto glyph = GlyphInCharmap(charmap, codePoint)) return glyph;
    }
    return std::nullopt;
}

std::optional<uint32_t> EmbeddedProgram::GlyphBySymbolicCode(uint8_t code) const {
    if (FT_CharMap symbol = FindCharmap(3, 0)) {
        // Code 0x41 is tried as 0x0041, 0xF041, 0xF141 and 0xF241. When none has a glyph, the
        // (1,0) charmap below is still asked.
        for (uint32_t page : {0x0000u, 0xF000u, 0xF100u, 0xF200u}) {
            if (auto glyph = GlyphInCharmap(symbol, page + code)) return glyph;
        }
    }
    if (auto glyph = GlyphInCharmap(FindCharmap(1, 0), code)) return glyph;
    return std::nullopt;
}

std::optional<uint32_t> EmbeddedProgram::GlyphByBuiltinCode(uint8_t code) const {
    for (int i = 0; i < face_->num_charmaps; ++i) {
        FT_CharMap charmap = face_->charmaps[i];
        if (charmap->encoding == FT_ENCODING_ADOBE_CUSTOM ||
            charmap->encoding == FT_ENCODING_ADOBE_STANDARD ||
            charmap->encoding == FT_ENCODING_ADOBE_EXPERT || charmap->encoding == FT_ENCODING_ADOBE_LATIN_1) {
            if (auto glyph = GlyphInCharmap(charmap, code)) return glyph;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> EmbeddedProgram::GlyphOfCid(uint32_t cid) const {
    // FreeType only maps glyphs to CIDs, so the first call walks all glyphs once and keeps the
    // reverse. If two glyphs share a CID, emplace keeps the lower glyph index. For a program
    // without CIDs the map stays empty and each lookup gives nullopt.
    if (!cidMapBuilt_) {
        cidMapBuilt_ = true;
        for (uint32_t glyph = 0; glyph < GlyphCount(); ++glyph) {
            FT_UInt glyphCid = 0;
            if (FT_Get_CID_From_Glyph_Index(face_.get(), glyph, &glyphCid) == 0)
                cidToGlyph_.emplace(glyphCid, glyph);
        }
    }
    if (auto it = cidToGlyph_.find(cid); it != cidToGlyph_.end()) return it->second;
    return std::nullopt;
}

std::string EmbeddedProgram::GlyphName(uint32_t glyph) const {
    if (!FT_HAS_GLYPH_NAMES(face_.get()) || glyph >= GlyphCount()) return {};
    char name[128] = {};
    if (FT_Get_Glyph_Name(face_.get(), glyph, name, sizeof name) != 0) return {};
    return name;
}

std::optional<double> EmbeddedProgram::Advance(uint32_t glyph) const {
    bool ok = false;
    const double advance = FtAdvanceInEm(face_.get(), glyph, &ok);
    if (!ok) return std::nullopt;
    return advance;
}

std::u16string EmbeddedProgram::UnicodeOfGlyph(uint32_t glyph) const {
    if (!reverseBuilt_) {
        reverseBuilt_ = true;
        for (int i = 0; i < face_->num_charmaps; ++i) {
            FT_CharMap charmap = face_->charmaps[i];
            if (charmap->encoding != FT_ENCODING_UNICODE || FT_Set_Charmap(face_.get(), charmap) != 0)
                continue;
            FT_UInt index = 0;
            // FreeType signals the end of the charmap by setting index to 0, not through the
            // returned code point. Codes come in ascending order, and emplace keeps the first one
            // seen; across several Unicode charmaps, the earlier charmap wins.
            for (FT_ULong cp = FT_Get_First_Char(face_.get(), &index); index != 0;
                 cp = FT_Get_Next_Char(face_.get(), cp, &index)) {
                // The lowest code point wins for glyphs mapped more than once (space vs. no-break space).
                glyphToUnicode_.emplace(index, static_cast<uint32_t>(cp));
            }
        }
    }
    if (auto it = glyphToUnicode_.find(glyph); it != glyphToUnicode_.end()) {
        std::u16string text;
        // A mapped value that is not a Unicode scalar gives empty text. The glyph's name is used
        // only for glyphs that no Unicode charmap reaches.
        if (IsUnicodeScalar(it->second)) AppendUtf16(it->second, text);
        return text;
    }
    return GlyphNameToUnicode(GlyphName(glyph));
}

bool EmbeddedProgram::Draws(uint32_t glyph, bool whiteSpace) const {
    if (glyph == 0 || glyph >= GlyphCount()) return false;
    // Loading replaces the content of the face's single glyph slot, so slot is valid only until
    // the next load.
    if (FT_Load_Glyph(face_.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) return true;
    // A space glyph with no points and an advance of 250 passes when whiteSpace is true and fails
    // otherwise; with an advance of 0 it fails in both cases.
    return whiteSpace && slot->advance.x > 0;
}

}  // namespace pdfengine
