// The document's annotations as numbered handles, and rewriting a link's action to a URI.
//
// Handles are 0, 1, 2, ... over the whole document: page 1's /Annots entries in array order (every entry
// that is a dictionary counts, whatever its subtype), then page 2's, and so on. An annotation object that
// several pages share gets a handle for each occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

namespace pdfengine {

class LinkAnnotations {
  public:
    // Numbers the annotations of pdf as it is now.
    explicit LinkAnnotations(QPDF& pdf);

    int32_t Count() const { return static_cast<int32_t>(annotations_.size()); }

    struct Info {
        int32_t page = 0;                // from 1
        bool isLink = false;             // /Subtype /Link
        std::optional<std::string> uri;  // the address of a URI action, bytes as stored
    };
    // nullopt for a handle out of range.
    std::optional<Info> Describe(int32_t handle) const;

    // Makes link handle open url: /A becomes a URI action (any earlier action or /Dest goes). url is stored
    // byte for byte as a PDF string. Returns 0, or -1 for a handle out of range, -2 for an annotation that is
    // no link.
    int32_t ChangeToUri(int32_t handle, const std::string& url);

  private:
    struct Entry {
        int32_t page;
        QPDFObjectHandle annotation;
    };
    std::vector<Entry> annotations_;
};

}  // namespace pdfengine
