/*
 * Decodes font dictionaries, caches the results per document and gives them process-wide handles.
 * FontFor looks in the cache first; on a miss, Decode asks the written fonts before loading the
 * dictionary, and Register stores the result in a table shared by all registries under one lock.
 * ForgetDocument empties only the caches, while the destructor removes the handles from the table.
 * Describe therefore still answers for fonts of documents already gone.
 */
#include "pdfengine/writing/font_registry.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "pdfengine/writing/document_font_writer.h"

namespace pdfengine {

namespace {

// Every instance's fonts, by handle. Instances run in separate threads, so all access takes the lock.
struct ProcessFontTable {
    std::mutex lock;
    std::unordered_map<int32_t, std::shared_ptr<const DecodedFont>> fonts;
    int64_t nextHandle = 1;  // 0 means "no font" in a text record
};

ProcessFontTable& Table() {
    static ProcessFontTable table;
    return table;
}

// Per thread, so a Describe on one thread does not change what LastDescribed returns on another.
thread_local int32_t lastDescribed = 0;

}  // namespace

FontRegistry::~FontRegistry() {
    ProcessFontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (int32_t handle : handles_) table.fonts.erase(handle);
}

FontRegistry::Entry FontRegistry::Register(std::shared_ptr<const DecodedFont> font) {
    ProcessFontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // The counter has 64 bits so that it can pass the int32_t maximum without overflowing. From
    // then on fonts are still returned, but with handle 0 and no table entry.
    if (table.nextHandle > std::numeric_limits<int32_t>::max()) return {font, 0};  // handles used up
    int32_t handle = static_cast<int32_t>(table.nextHandle++);
    handles_.reserve(handles_.size() + 1);  // so that the push below cannot fail after the insert
    table.fonts.emplace(handle, font);
    handles_.push_back(handle);
    return {font, handle};
}

std::shared_ptr<const DecodedFont> FontRegistry::Decode(QPDFObjectHandle fontDict) const {
    if (written_) {
        if (std::shared_ptr<const DecodedFont> ours = written_->DecoderFor(fontDict)) return ours;
    }
    return DecodedFont::Load(fontDict);
}

std::pair<std::shared_ptr<const DecodedFont>, int32_t> FontRegistry::FontFor(QPDFObjectHandle fontDict) {
    if (fontDict.isIndirect()) {
        QPDFObjGen id = fontDict.getObjGen();
        auto found = indirect_.find(id);
        if (found != indirect_.end()) return found->second;
        Entry entry = Register(Decode(fontDict));
        indirect_.emplace(id, entry);
        return entry;
    }
    const void* identity = fontDict.getObjectPtr();
    auto found = direct_.find(identity);
    if (found != direct_.end()) return found->second.second;
    Entry entry = Register(Decode(fontDict));
    direct_.emplace(identity, std::make_pair(fontDict, entry));
    return entry;
}

// Object numbers mean other objects in the next document, so cached entries must not outlive this
// one.
void FontRegistry::ForgetDocument() {
    indirect_.clear();
    direct_.clear();
}

bool FontRegistry::Describe(int32_t handle, TPDFFontInfo& info) {
    ProcessFontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.fonts.find(handle);
    // A handle registered with a null font is answered like an unknown one.
    if (found == table.fonts.end() || !found->second) return false;
    const DecodedFont& font = *found->second;
    info.Flags = font.Flags();
    info.BaseFont = font.BaseFont().c_str();
    info.FontKind = font.FontKind();
    info.ItalicAngle = font.ItalicAngle();
    lastDescribed = handle;
    return true;
}

int32_t FontRegistry::LastDescribed() {
    return lastDescribed;
}

std::vector<FontRegistry::FamilyFont> FontRegistry::FontsOfFamily(const std::string& family) const {
    std::vector<FamilyFont> found;
    for (const auto& [id, entry] : indirect_) {
        if (entry.first && entry.second != 0 && BaseFontFamily(entry.first->BaseFont()) == family)
            found.push_back({id, entry.first, entry.second});
    }
    // The map is ordered by object number; handles rise with each registration, so sorting by them
    // gives the order of first use.
    std::sort(found.begin(), found.end(),
              [](const FamilyFont& a, const FamilyFont& b) { return a.handle < b.handle; });
    return found;
}

}  // namespace pdfengine
