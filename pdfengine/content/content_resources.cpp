/*
 * Looks up the resources of a page or form XObject and names fonts in them in two stages. NameFor
 * leaves the document as it is: it returns an existing name or reserves a fresh one in memory.
 * Install then writes the reserved fonts into the owner's resources, and until it has run a fresh
 * name stands for nothing there.
 */
#include "pdfengine/content/content_resources.h"

#include <qpdf/QPDFPageObjectHelper.hh>

namespace pdfengine {

bool IsFormXObject(QPDFObjectHandle object) {
    if (!object.isStream()) return false;
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    return subtype.isName() && subtype.getName() == "/Form";
}

// A failed lookup ends as null, just like an owner without resources, so the result needs an
// isDictionary() test before it is read.
QPDFObjectHandle ContentResources(QPDFObjectHandle owner, bool isPage) {
    try {
        if (isPage) return QPDFPageObjectHelper(owner).getAttribute("/Resources", false);
        if (owner.isStream()) return owner.getDict().getKey("/Resources");
    } catch (const std::exception&) {
    }
    return QPDFObjectHandle::newNull();
}

ContentFontNames::ContentFontNames(QPDFObjectHandle owner, bool isPage) : owner_(owner), isPage_(isPage) {
    QPDFObjectHandle resources = ContentResources(owner, isPage);
    if (resources.isDictionary()) usedNames_ = resources.getResourceNames();
}

std::string ContentFontNames::NameFor(QPDFObjectHandle fontObject) {
    const QPDFObjGen wanted = fontObject.getObjGen();
    // Fonts are matched by object number, so fontObject should be indirect: direct objects all
    // report 0 0. Reserved names are searched here because /Font lacks them until Install.
    for (const auto& [name, font] : pending_)
        if (font.getObjGen() == wanted) return name;
    for (const auto& [font, name] : found_)
        if (font == wanted) return name;
    QPDFObjectHandle resources = ContentResources(owner_, isPage_);
    QPDFObjectHandle fonts =
        resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    if (fonts.isDictionary()) {
        for (const auto& [name, font] : fonts.ditems()) {
            if (font.isIndirect() && font.getObjGen() == wanted) {
                found_.emplace_back(wanted, name);
                return name;
            }
        }
    }
    QPDFObjectHandle names = resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary();
    // The search starts at suffix_ and moves it past taken numbers: with /VF1 in usedNames_ the
    // first fresh name is /VF2. The name must be inserted at once, or the next font could get it
    // too.
    std::string name = names.getUniqueResourceName("/VF", suffix_, &usedNames_);
    usedNames_.insert(name);
    pending_.emplace_back(name, fontObject);
    return name;
}

void ContentFontNames::Install() {
    if (pending_.empty()) return;
    QPDFObjectHandle resources;
    if (isPage_) {
        // Replaces inherited or indirect resources with the page's own shallow copy.
        resources = QPDFPageObjectHelper(owner_).getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            owner_.replaceKey("/Resources", resources);
        }
    } else {
        QPDFObjectHandle dict = owner_.getDict();
        resources = dict.getKey("/Resources");
        resources = resources.isDictionary() ? (resources.isIndirect() ? resources.shallowCopy() : resources)
                                             : QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    // Always a copy: a direct /Font dictionary may still be shared through a copied resource dictionary.
    fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();
    for (const auto& [name, font] : pending_) fonts.replaceKey(name, font);
    resources.replaceKey("/Font", fonts);
    // From here on NameFor finds these fonts in /Font, and a second Install does nothing.
    pending_.clear();
}

}  // namespace pdfengine
