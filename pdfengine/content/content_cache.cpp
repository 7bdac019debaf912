#include "pdfengine/content/content_cache.h"

#include <iterator>

namespace pdfengine {

std::size_t ReadContent::MemoryUse() const {
    std::size_t bytes =
        sizeof(*this) + this->bytes.data.capacity() + content.records.capacity() * sizeof(TextRecord) +
        content.pieces.capacity() * sizeof(RecordPiece) + content.texts.capacity() * sizeof(char16_t) +
        content.templates.capacity() * sizeof(QPDFObjectHandle) +
        content.unmatchedRestores.capacity() * sizeof(content.unmatchedRestores[0]);
    for (const std::string& name : content.fontNames) bytes += sizeof(name) + name.capacity();
    return bytes + content.fonts.capacity() * sizeof(content.fonts[0]);
}

std::uint64_t ContentCache::Version(QPDFObjGen owner) const {
    auto found = versions_.find(owner);
    return found == versions_.end() ? 0 : found->second;
}

std::shared_ptr<const ReadContent> ContentCache::Find(QPDFObjGen owner) const {
    auto found = entries_.find(owner);
    return found == entries_.end() ? nullptr : found->second.read;
}

void ContentCache::Store(QPDFObjGen owner, std::shared_ptr<const ReadContent> read) {
    Forget(owner);
    if (!read) return;
    const std::size_t bytes = read->MemoryUse();
    if (bytes > budget_) return;
    // Room is made by dropping the contents that came in last.
    while (used_ + bytes > budget_ && !byArrival_.empty()) Forget(std::prev(byArrival_.end())->second);
    entries_[owner] = Entry{std::move(read), bytes, ++clock_};
    byArrival_.emplace(clock_, owner);
    used_ += bytes;
}

void ContentCache::Forget(QPDFObjGen owner) {
    auto found = entries_.find(owner);
    if (found == entries_.end()) return;
    used_ -= found->second.bytes;
    byArrival_.erase(found->second.stored);
    entries_.erase(found);
}

void ContentCache::Clear() {
    entries_.clear();
    byArrival_.clear();
    versions_.clear();
    used_ = 0;
}

}  // namespace pdfengine
