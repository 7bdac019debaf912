// The resources of one content (a page, inherited resources included, or a form XObject) and the fonts the
// written text adds to them under fresh names, without changing dictionaries other contents share.
#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pdfengine {

// Whether object is a form XObject: a stream whose /Subtype is /Form.
bool IsFormXObject(QPDFObjectHandle object);

// The resource dictionary in force for owner (null when it has none). Not to be modified.
QPDFObjectHandle ContentResources(QPDFObjectHandle owner, bool isPage);

class ContentFontNames {
  public:
    ContentFontNames(QPDFObjectHandle owner, bool isPage);

    // The resource name under which fontObject is drawn in this content: the one it already has in the
    // content's /Font dictionary, else a fresh one that Install adds.
    std::string NameFor(QPDFObjectHandle fontObject);

    bool HasPending() const { return !pending_.empty(); }

    // Adds the fresh names to the owner's own resources: inherited or indirect (possibly shared)
    // resources and /Font dictionaries are replaced by shallow copies first.
    void Install();

  private:
    QPDFObjectHandle owner_;
    bool isPage_;
    std::set<std::string> usedNames_;
    std::vector<std::pair<std::string, QPDFObjectHandle>> pending_;
    // The names found in the content's /Font dictionary so far: the text written in one font asks again
    // and again, and the names there only ever grow.
    std::vector<std::pair<QPDFObjGen, std::string>> found_;
    int suffix_ = 1;
};

}  // namespace pdfengine
