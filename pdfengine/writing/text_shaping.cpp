#include "pdfengine/writing/text_shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pdfengine/fonts/fonts.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

struct FontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using FontPtr = std::unique_ptr<hb_font_t, FontDeleter>;
using BufferPtr = std::unique_ptr<hb_buffer_t, BufferDeleter>;

struct ShapingFont {
    FontPtr font;
    double unitsPerEm = 0;
};

// One HarfBuzz font per face, made on first use from the face's file. hb_font_t is safe to share between
// threads once made; the table is guarded.
const ShapingFont& ShapingFontOf(FaceId face) {
    static std::mutex mutex;
    static std::map<FaceId, ShapingFont> fonts;
    std::lock_guard lock(mutex);
    auto found = fonts.find(face);
    if (found != fonts.end()) return found->second;
    ShapingFont entry;
    const FaceFile& file = FaceFileOf(face);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
    if (blob != nullptr) {
        hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(file.index));
        hb_blob_destroy(blob);
        const unsigned upem = hb_face_get_upem(hbFace);
        if (upem > 0 && hb_face_get_glyph_count(hbFace) > 0) {
            entry.font.reset(hb_font_create(hbFace));
            entry.unitsPerEm = upem;
            // Design units: advances and positions come out unscaled.
            hb_font_set_scale(entry.font.get(), int(upem), int(upem));
            hb_font_make_immutable(entry.font.get());
        }
        hb_face_destroy(hbFace);
    }
    return fonts.emplace(face, std::move(entry)).first->second;
}

// Positioning only: glyphs stay one a character, as the text is written.
constexpr const char* kPositioningOnly[] = {"kern",  "-liga", "-clig", "-dlig", "-hlig", "-calt",
                                            "-rlig", "-ccmp", "-locl", "-rclt", "-mark", "-mkmk"};

// Shapes buffer with font and turns the advances into the extra advance after each glyph, in em; empty
// when the glyphs did not stay one an entry of buffer.
std::vector<double> ShapedKerning(hb_font_t* font, hb_buffer_t* buffer, double unitsPerEm) {
    hb_feature_t features[std::size(kPositioningOnly)];
    for (size_t i = 0; i < std::size(kPositioningOnly); ++i)
        hb_feature_from_string(kPositioningOnly[i], -1, &features[i]);
    const unsigned length = hb_buffer_get_length(buffer);
    hb_shape(font, buffer, features, static_cast<unsigned>(std::size(features)));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    if (count != length) return {};
    std::vector<double> kerning(count, 0.0);
    for (unsigned i = 0; i < count; ++i) {
        if (infos[i].cluster != i) return {};
        const hb_position_t nominal = hb_font_get_glyph_h_advance(font, infos[i].codepoint);
        kerning[i] = (positions[i].x_advance - nominal) / unitsPerEm;
    }
    return kerning;
}

// A document font's glyphs go through shaping as code points of the last private use plane (glyph g as
// U+F0000 + g): characters without properties, so that nothing but the program's positioning acts on them.
constexpr hb_codepoint_t kGlyphPlane = 0xF0000;

hb_bool_t GlyphOfPlaneCharacter(hb_font_t*, void*, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    if (unicode < kGlyphPlane || unicode >= kGlyphPlane + 0x10000) return false;
    *glyph = unicode - kGlyphPlane;
    return true;
}

hb_font_funcs_t* GlyphPlaneFuncs() {
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(made, GlyphOfPlaneCharacter, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

// The HarfBuzz font of a document font's embedded program, made once for all the texts shaped with it:
// making it, and the tables HarfBuzz reads from it on first shaping, costs far more than shaping a value.
// Kept with the kerning of each text shaped so far with the font (shaping gives the same result every
// time).
struct ProgramFont {
    std::weak_ptr<const DecodedFont> font;     // whose program it is (no other font ever shares its owner)
    std::shared_ptr<const std::string> bytes;  // the program, for as long as HarfBuzz reads it
    FontPtr program;                           // over bytes; null when HarfBuzz cannot read them
    FontPtr glyphs;                            // the program's glyphs as code points of the glyph plane
    unsigned unitsPerEm = 0;
    std::map<std::u16string, std::vector<double>, std::less<>> shaped;
};

// The fonts shaped with last, a few at a time, and a guard for them and their results.
std::mutex programFontsMutex;

bool SameOwner(const std::weak_ptr<const DecodedFont>& a, const std::shared_ptr<const DecodedFont>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

std::shared_ptr<ProgramFont> ProgramFontOf(const std::shared_ptr<const DecodedFont>& font,
                                           const std::shared_ptr<const std::string>& bytes) {
    constexpr size_t kMostFonts = 8;
    static std::vector<std::shared_ptr<ProgramFont>> fonts;  // the one used last at the end
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (!SameOwner((*it)->font, font)) continue;
        std::rotate(it, it + 1, fonts.end());
        return fonts.back();
    }
    auto made = std::make_shared<ProgramFont>();
    made->font = font;
    made->bytes = bytes;
    hb_blob_t* blob = hb_blob_create_or_fail(made->bytes->data(), static_cast<unsigned>(made->bytes->size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    if (blob != nullptr) {
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        const unsigned upem = hb_face_get_upem(face);
        FontPtr programFont(hb_font_create(face));
        hb_face_destroy(face);
        if (upem != 0 && hb_face_get_glyph_count(hb_font_get_face(programFont.get())) != 0) {
            hb_font_set_scale(programFont.get(), int(upem), int(upem));
            made->glyphs.reset(hb_font_create_sub_font(programFont.get()));
            hb_font_set_funcs(made->glyphs.get(), GlyphPlaneFuncs(), nullptr, nullptr);
            // Shared by the threads that shape with it.
            hb_font_make_immutable(made->glyphs.get());
            made->program = std::move(programFont);
            made->unitsPerEm = upem;
        }
    }
    if (fonts.size() >= kMostFonts) fonts.erase(fonts.begin());
    fonts.push_back(made);
    return made;
}

std::vector<double> FaceKerningOf(FaceId face, std::u16string_view text) {
    const ShapingFont& shaping = ShapingFontOf(face);
    if (!shaping.font || text.empty()) return {};
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    BufferPtr buffer(hb_buffer_create());
    for (size_t i = 0; i < characters.size(); ++i)
        hb_buffer_add(buffer.get(), characters[i].codePoint, static_cast<unsigned>(i));
    hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_guess_segment_properties(buffer.get());
    if (hb_buffer_get_direction(buffer.get()) != HB_DIRECTION_LTR) return {};
    return ShapedKerning(shaping.font.get(), buffer.get(), shaping.unitsPerEm);
}

}  // namespace

std::vector<double> ProgramKerningOf(const std::shared_ptr<const DecodedFont>& font,
                                     std::u16string_view text) {
    const ProgramKerning* program = font ? font->Kerning() : nullptr;
    if (program == nullptr || text.empty()) return {};
    std::shared_ptr<ProgramFont> shaping;
    {
        std::lock_guard lock(programFontsMutex);
        shaping = ProgramFontOf(font, program->program);
        if (!shaping->glyphs) return {};
        if (const auto found = shaping->shaped.find(text); found != shaping->shaped.end())
            return found->second;
    }
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    std::vector<hb_codepoint_t> sequence;
    std::vector<DecodedGlyph> decoded;
    for (size_t i = 0; i < characters.size(); ++i) {
        uint32_t glyph = 0;  // .notdef, which kerns with nothing
        decoded.clear();
        if (const std::optional<std::string> bytes =
                font->EncodeText(text.substr(characters[i].offset, characters[i].length))) {
            font->Decode(*bytes, decoded);
            if (decoded.size() == 1) {
                const auto found = program->glyphOfCode.find(decoded[0].code);
                if (found != program->glyphOfCode.end()) glyph = found->second;
            }
        }
        sequence.push_back(kGlyphPlane + (glyph & 0xFFFF));
    }
    BufferPtr buffer(hb_buffer_create());
    for (size_t i = 0; i < sequence.size(); ++i)
        hb_buffer_add(buffer.get(), sequence[i], static_cast<unsigned>(i));
    hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer.get(), hb_language_get_default());
    std::vector<double> kerning = ShapedKerning(shaping->glyphs.get(), buffer.get(), shaping->unitsPerEm);
    constexpr size_t kMostTexts = 4096;
    std::lock_guard lock(programFontsMutex);
    if (shaping->shaped.size() >= kMostTexts) shaping->shaped.clear();
    shaping->shaped.emplace(text, kerning);
    return kerning;
}

std::vector<double> KerningOf(FaceId face, std::u16string_view text) {
    // The same values are written on page after page: each text is shaped once (shaping gives the same
    // result every time). Bounded: when full, the texts shaped so far are let go.
    constexpr size_t kMostTexts = 4096;
    static std::mutex mutex;
    static std::map<std::pair<FaceId, std::u16string>, std::vector<double>> shaped;
    std::pair<FaceId, std::u16string> key(face, text);
    {
        std::lock_guard lock(mutex);
        if (const auto found = shaped.find(key); found != shaped.end()) return found->second;
    }
    std::vector<double> kerning = FaceKerningOf(face, text);
    std::lock_guard lock(mutex);
    if (shaped.size() >= kMostTexts) shaped.clear();
    shaped.emplace(std::move(key), kerning);
    return kerning;
}

}  // namespace pdfengine
