#include "pdfengine/writing/text_shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include <map>
#include <memory>
#include <mutex>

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

}  // namespace

std::vector<double> KerningOf(FaceId face, std::u16string_view text) {
    const ShapingFont& shaping = ShapingFontOf(face);
    if (!shaping.font || text.empty()) return {};
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    BufferPtr buffer(hb_buffer_create());
    for (size_t i = 0; i < characters.size(); ++i)
        hb_buffer_add(buffer.get(), characters[i].codePoint, static_cast<unsigned>(i));
    hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_guess_segment_properties(buffer.get());
    if (hb_buffer_get_direction(buffer.get()) != HB_DIRECTION_LTR) return {};
    // Positioning only: glyphs stay one a character, as the text is written.
    static const char* const kFeatures[] = {"kern",  "-liga", "-clig", "-dlig", "-hlig", "-calt",
                                            "-rlig", "-ccmp", "-locl", "-rclt", "-mark", "-mkmk"};
    hb_feature_t features[std::size(kFeatures)];
    for (size_t i = 0; i < std::size(kFeatures); ++i) hb_feature_from_string(kFeatures[i], -1, &features[i]);
    hb_shape(shaping.font.get(), buffer.get(), features, static_cast<unsigned>(std::size(features)));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    if (count != characters.size()) return {};
    std::vector<double> kerning(count, 0.0);
    for (unsigned i = 0; i < count; ++i) {
        if (infos[i].cluster != i) return {};
        const hb_position_t nominal = hb_font_get_glyph_h_advance(shaping.font.get(), infos[i].codepoint);
        kerning[i] = (positions[i].x_advance - nominal) / shaping.unitsPerEm;
    }
    return kerning;
}

}  // namespace pdfengine
