/*
 * Keeps contents already read, by owning object, within a budget of estimated bytes. The entries
 * and the arrival index list the same owners and change together, while used_ stays the sum of the
 * entries' counted bytes. Store and Find move a content larger than the budget to a separate slot
 * outside that sum. A lookup doesn't alter the arrival order that decides what is dropped.
 */
#include "pdfengine/content/content_cache.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace pdfengine {

namespace {

// What a node of a std::map takes beside its value: its links and colour (four words) and the allocator's
// own bookkeeping (two words); a node of a std::unordered_map has one link.
constexpr std::size_t MapNodeBytes(std::size_t value) {
    return 6 * sizeof(void*) + value;
}
constexpr std::size_t HashNodeBytes(std::size_t value) {
    return 3 * sizeof(void*) + value;
}

std::size_t KerningMemory(const std::map<int32_t, KerningTally>& kerning) {
    std::size_t bytes = 0;
    for (const auto& [handle, tally] : kerning) {
        using Pair = std::remove_reference_t<decltype(tally.pairs)>::value_type;
        bytes += MapNodeBytes(sizeof(handle) + sizeof(tally)) + tally.pairs.bucket_count() * sizeof(void*) +
                 tally.pairs.size() * HashNodeBytes(sizeof(Pair));
    }
    return bytes;
}

}  // namespace

std::size_t ReadContent::MemoryUse() const {
    // Capacities are counted, not sizes, as that is what the containers hold on to. The member
    // needs this-> because the local total has the same name.
    std::size_t bytes =
        sizeof(*this) + this->bytes.data.capacity() + content.records.capacity() * sizeof(TextRecord) +
        content.pieces.capacity() * sizeof(RecordPiece) + content.texts.capacity() * sizeof(char16_t) +
        content.matrices.capacity() * sizeof(Matrix) +
        content.templates.capacity() * sizeof(QPDFObjectHandle) +
        content.unmatchedRestores.capacity() * sizeof(content.unmatchedRestores[0]);
    for (const std::string& name : content.fontNames) bytes += sizeof(name) + name.capacity();
    return bytes + content.fonts.capacity() * sizeof(content.fonts[0]) +
           content.rules.capacity() * sizeof(Rule) + KerningMemory(kerning);
}

std::size_t ContentCacheBudget(std::size_t pages) {
    // Dividing first keeps the product from overflowing. 100 pages want 800 KiB and get the 2 MiB
    // floor, 300 get 2400 KiB, and from 512 on the ceiling applies.
    const std::size_t wanted = pages > kContentCacheMaxBytes / kContentCacheBytesPerPage
                                   ? kContentCacheMaxBytes
                                   : pages * kContentCacheBytesPerPage;
    return std::clamp(wanted, kContentCacheMinBytes, kContentCacheMaxBytes);
}

void ContentCache::SetBudget(std::size_t budget) {
    budget_ = budget;
    while (used_ > budget_ && !byArrival_.empty()) Forget(std::prev(byArrival_.end())->second);
}

void ContentCache::KeepLarge(QPDFObjGen owner, std::shared_ptr<const ReadContent> read) {
    largeOwner_ = owner;
    large_ = std::move(read);
}

std::uint64_t ContentCache::Version(QPDFObjGen owner) const {
    auto found = versions_.find(owner);
    return found == versions_.end() ? 0 : found->second;
}

std::shared_ptr<const ReadContent> ContentCache::Find(QPDFObjGen owner) {
    if (large_ && largeOwner_ == owner) return large_;
    auto found = entries_.find(owner);
    if (found == entries_.end()) return nullptr;
    Entry& entry = found->second;
    const std::size_t bytes = entry.read->MemoryUse();
    used_ = used_ - entry.bytes + bytes;
    entry.bytes = bytes;
    // Copied before Forget destroys the entry. Forget must also come before KeepLarge, as it would
    // empty the large slot if that already held this owner.
    std::shared_ptr<const ReadContent> read = entry.read;
    if (bytes > budget_) {
        Forget(owner);
        KeepLarge(owner, read);
    } else {
        MakeRoom(owner);
    }
    return read;
}

void ContentCache::MakeRoom(QPDFObjGen keep) {
    while (used_ > budget_ && byArrival_.size() > 1) {
        auto last = std::prev(byArrival_.end());
        // The loop condition leaves at least two entries here, so there is one to step back to
        // when keep came in last.
        if (last->second == keep) --last;
        Forget(last->second);
    }
}

void ContentCache::Store(QPDFObjGen owner, std::shared_ptr<const ReadContent> read) {
    // The old reading goes even when read is null, and a content stored again counts as the newest
    // arrival.
    Forget(owner);
    if (!read) return;
    const std::size_t bytes = read->MemoryUse();
    if (bytes > budget_) {
        KeepLarge(owner, std::move(read));
        return;
    }
    // Room is made by dropping the contents that came in last.
    while (used_ + bytes > budget_ && !byArrival_.empty()) Forget(std::prev(byArrival_.end())->second);
    entries_[owner] = Entry{std::move(read), bytes, ++clock_};
    byArrival_.emplace(clock_, owner);
    used_ += bytes;
}

// owner is taken by value because callers pass it straight from the byArrival_ node that is erased
// here. The owner's version count stays.
void ContentCache::Forget(QPDFObjGen owner) {
    if (large_ && largeOwner_ == owner) large_.reset();
    auto found = entries_.find(owner);
    if (found == entries_.end()) return;
    used_ -= found->second.bytes;
    byArrival_.erase(found->second.stored);
    entries_.erase(found);
}

// Versions start again from 0, whereas the clock runs on and the budget stays.
void ContentCache::Clear() {
    entries_.clear();
    byArrival_.clear();
    versions_.clear();
    large_.reset();
    used_ = 0;
}

}  // namespace pdfengine
