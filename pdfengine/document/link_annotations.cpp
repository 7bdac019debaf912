/*
 * Lists the dictionaries in the /Annots arrays of all pages once, at construction, and then
 * describes or edits them by their index in that list. The list holds qpdf object handles, which
 * refer to the document's own objects, so an edit made through one shows when the document is
 * written. The list is not renewed when pages or arrays change later.
 */
#include "pdfengine/document/link_annotations.h"

namespace pdfengine {

namespace {

bool IsLink(QPDFObjectHandle annotation) {
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    return subtype.isName() && subtype.getName() == "/Link";
}

}  // namespace

LinkAnnotations::LinkAnnotations(QPDF& pdf) {
    int32_t pageNumber = 0;
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        // Counted before the /Annots test, so a page without annotations still uses up its number.
        ++pageNumber;
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray()) continue;
        for (QPDFObjectHandle annotation : annots.aitems()) {
            if (annotation.isDictionary()) annotations_.push_back({pageNumber, annotation});
        }
    }
}

std::optional<LinkAnnotations::Info> LinkAnnotations::Describe(int32_t handle) const {
    if (handle < 0 || handle >= Count()) return std::nullopt;
    const Entry& entry = annotations_[static_cast<std::size_t>(handle)];
    QPDFObjectHandle annotation = entry.annotation;
    Info info;
    info.page = entry.page;
    info.isLink = IsLink(annotation);
    QPDFObjectHandle action = annotation.getKey("/A");
    if (action.isDictionary()) {
        QPDFObjectHandle kind = action.getKey("/S");
        QPDFObjectHandle uri = action.getKey("/URI");
        // The address is given only when /S is /URI and /URI is a string; an action of another
        // kind leaves uri empty.
        if (kind.isName() && kind.getName() == "/URI" && uri.isString()) info.uri = uri.getStringValue();
    }
    return info;
}

int32_t LinkAnnotations::ChangeToUri(int32_t handle, const std::string& url) {
    if (handle < 0 || handle >= Count()) return -1;
    QPDFObjectHandle annotation = annotations_[static_cast<std::size_t>(handle)].annotation;
    // Tested before the first change, so a refused annotation keeps its /A and /Dest.
    if (!IsLink(annotation)) return -2;
    QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(url));
    // A link has either a destination or an action; the old one must not win over the new address.
    annotation.removeKey("/Dest");
    annotation.replaceKey("/A", action);
    return 0;
}

}  // namespace pdfengine
