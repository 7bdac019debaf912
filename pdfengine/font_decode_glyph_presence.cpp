/*
 * Answers two questions about reusing an embedded font: whether a glyph of its program shows
 * anything, and which bytes stand for a text. ProgramGlyphs loads the program into FreeType and
 * inspects glyphs without rendering them. TextCodes is independent of it: Add fills the table, and
 * Encode then splits a text into pieces the table knows.
 */
#include "pdfengine/font_decode_glyph_presence.h"

#include <freetype/ftcid.h>

#include <algorithm>

#include "pdfengine/font_decode_program.h"
#include "pdfengine/font_decode_stream.h"

namespace pdfengine {

std::unique_ptr<ProgramGlyphs> ProgramGlyphs::Open(QPDFObjectHandle descriptor) {
    // Any failure, exceptions included, ends as nullptr, so callers have one case to handle.
    try {
        std::optional<EmbeddedProgram::Format> format = EmbeddedProgram::FormatOf(descriptor);
        if (!format) return nullptr;
        const char* key = *format == EmbeddedProgram::Format::Type1      ? "/FontFile"
                          : *format == EmbeddedProgram::Format::TrueType ? "/FontFile2"
                                                                         : "/FontFile3";
        std::unique_ptr<ProgramGlyphs> program(new ProgramGlyphs());
        std::optional<std::string> data = StreamText(descriptor.getKey(key));
        if (!data || data->empty()) return nullptr;
        // Moved to its final place before the face is made: FT_New_Memory_Face does not copy the
        // bytes, so data_ must not change afterwards.
        program->data_ = std::move(*data);
        program->library_ = NewFtLibrary();
        if (!program->library_) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(program->library_.get(),
                               reinterpret_cast<const FT_Byte*>(program->data_.data()),
                               static_cast<FT_Long>(program->data_.size()), 0, &face) != 0)
            return nullptr;
        program->face_.reset(face);
        if (face->num_glyphs <= 0) return nullptr;
        return program;
    } catch (...) {
        return nullptr;
    }
}

uint32_t ProgramGlyphs::GlyphCount() const {
    return static_cast<uint32_t>(face_->num_glyphs);
}

bool ProgramGlyphs::IsCidKeyed() const {
    FT_Bool isCid = 0;
    return FT_Get_CID_Is_Internally_CID_Keyed(face_.get(), &isCid) == 0 && isCid;
}

std::optional<uint32_t> ProgramGlyphs::GlyphOfCid(uint32_t cid) const {
    // A flag and not a test for an empty map, so a program that yields no CIDs is scanned only
    // once. When two glyphs report the same CID, emplace keeps the lower glyph.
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

bool ProgramGlyphs::Draws(uint32_t glyph, bool whiteSpace) const {
    if (glyph == 0 || glyph >= GlyphCount()) return false;
    // Unscaled loading needs no size set on the face and gives the outline and advance in font
    // units.
    if (FT_Load_Glyph(face_.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) return true;
    return whiteSpace && slot->advance.x > 0;
}

void TextCodes::Add(std::u16string text, std::string bytes, int rank) {
    if (text.empty() || bytes.empty()) return;
    // bytes is passed as a copy, so it is still intact for the next line, where a higher rank
    // replaces the entry. With equal ranks the first bytes stay.
    auto [entry, added] = codes_.try_emplace(std::move(text), bytes, rank);
    if (!added && rank > entry->second.second) entry->second = {std::move(bytes), rank};
    longest_ = std::max(longest_, entry->first.size());
}

std::optional<std::string> TextCodes::Encode(std::u16string_view text) const {
    std::string bytes;
    std::u16string key;
    size_t pos = 0;
    while (pos < text.size()) {
        bool found = false;
        // No key is longer than longest_, so the search starts there. With codes for "f", "i",
        // "fi" and "x", the text "fix" becomes the code of "fi" followed by that of "x". A piece
        // once taken is not reconsidered.
        for (size_t length = std::min(longest_, text.size() - pos); length > 0 && !found; --length) {
            key.assign(text.substr(pos, length));
            if (auto it = codes_.find(key); it != codes_.end()) {
                bytes += it->second.first;
                pos += length;
                found = true;
            }
        }
        // One character without a code fails the whole text; no partial bytes are returned.
        if (!found) return std::nullopt;
    }
    return bytes;
}

bool IsSpaceText(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t unit : text) {
        const bool space = unit == u' ' || unit == u'\u00A0' || (unit >= u'\u2000' && unit <= u'\u200A') ||
                           unit == u'\u202F' || unit == u'\u205F' || unit == u'\u3000';
        if (!space) return false;
    }
    return true;
}

}  // namespace pdfengine
