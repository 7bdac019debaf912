#include "pdfengine/writing/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace pdfengine {

namespace {

struct BlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct SubsetInputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobDeleter>;
using FacePtr = std::unique_ptr<hb_face_t, FaceDeleter>;
using SubsetInputPtr = std::unique_ptr<hb_subset_input_t, SubsetInputDeleter>;

std::optional<std::string> BytesOf(hb_blob_t* blob) {
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    if (!data || length == 0) return std::nullopt;
    return std::string(data, length);
}

}  // namespace

std::optional<std::string> SubsetFontProgram(const std::string& path, int32_t index,
                                             const std::set<uint32_t>& glyphs, bool cff) {
    BlobPtr file(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!file || index < 0) return std::nullopt;
    // Taking one face of a collection makes a standalone font of it.
    FacePtr face(hb_face_create(file.get(), unsigned(index)));
    if (!face || hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;

    SubsetInputPtr input(hb_subset_input_create_or_fail());
    if (!input) return std::nullopt;
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphSet, 0);
    for (const uint32_t glyph : glyphs) hb_set_add(glyphSet, glyph);
    // Content streams show glyph ids, so they must stay as they are; the box of .notdef stays visible for
    // characters no installed font has; layout tables are of no use without shaping.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* dropTables = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F')}) {
        hb_set_add(dropTables, tag);
    }

    FacePtr subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) return std::nullopt;
    BlobPtr program(cff ? hb_face_reference_table(subset.get(), HB_TAG('C', 'F', 'F', ' '))
                        : hb_face_reference_blob(subset.get()));
    return BytesOf(program.get());
}

}  // namespace pdfengine
