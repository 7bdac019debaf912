// The fonts met in one instance's documents: each font object decoded once per document, with a handle
// that is unique in the process, so that fntGetFont (which takes no instance) can describe it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/font_embedding.h"

namespace pdfengine {

class FontRegistry : public FontProvider {
  public:
    FontRegistry() = default;
    // Removes this registry's handles from the process-wide table: fntGetFont fails for them afterwards.
    ~FontRegistry() override;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // The decoded font and its handle for a font dictionary, decoded on the first request for that object.
    std::pair<std::shared_ptr<const DecodedFont>, int32_t> FontFor(QPDFObjectHandle fontDict) override;

    // The fonts the document's written text uses: they are decoded from what has been written with them so
    // far, not from their dictionaries (complete only once the document is written). nullptr: none.
    void UseWrittenFonts(const EmbeddedFonts* written) { written_ = written; }

    // Forgets the per-document cache when the document goes; handles stay valid until destruction, so a
    // BaseFont pointer handed out earlier stays valid while the instance lives.
    void ForgetDocument();

    // Fills info for a handle of any live registry; false for an unknown handle. info.BaseFont points into
    // the registry's storage.
    static bool Describe(int32_t handle, TPDFFontInfo& info);
    // The handle Describe last succeeded for on the calling thread (0 before any): the font a selection by
    // name that follows it was derived from.
    static int32_t LastDescribed();

    // The indirect fonts of the current document whose /BaseFont has family (see BaseFontFamily), in the
    // order they were met.
    struct FamilyFont {
        QPDFObjGen id;
        std::shared_ptr<const DecodedFont> font;
        int32_t handle = 0;
    };
    std::vector<FamilyFont> FontsOfFamily(const std::string& family) const;

  private:
    using Entry = std::pair<std::shared_ptr<const DecodedFont>, int32_t>;
    Entry Register(std::shared_ptr<const DecodedFont> font);
    std::shared_ptr<const DecodedFont> Decode(QPDFObjectHandle fontDict) const;

    const EmbeddedFonts* written_ = nullptr;

    std::map<QPDFObjGen, Entry> indirect_;
    // Direct font dictionaries have no object number; each is known by the address of the object itself,
    // which the handle kept beside it holds alive.
    std::map<const void*, std::pair<QPDFObjectHandle, Entry>> direct_;
    std::vector<int32_t> handles_;
};

}  // namespace pdfengine
