// What reading a content gave (its text records, templates and what a flush needs), kept for the whole
// run, so that a content is interpreted once however often pages and templates are opened, until a flush
// changes it (which stores what the content then reads as). Bounded in memory: when full it keeps what it
// has and makes room by dropping what came in last, so that a document read over and over in the same
// order still finds its first contents (dropping the oldest would find none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <qpdf/QPDFObjGen.hh>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_kerning.h"
#include "pdfengine/content/content_operators.h"

namespace pdfengine {

// One content as read: its decoded bytes and their records.
struct ReadContent {
    ContentBytes bytes;
    InterpretedContent content;
    // The kerning of each font (by handle), gathered on first need.
    mutable std::map<int32_t, KerningTally> kerning;

    // Its kerning included, as far as it was gathered.
    std::size_t MemoryUse() const;
};

// Memory the records of one document's contents may take (the allocator holds somewhat more besides: the
// peak of a run grows by about as much again as this does).
inline constexpr std::size_t kContentCacheBytes = 14u << 20;

class ContentCache {
  public:
    explicit ContentCache(std::size_t budget = kContentCacheBytes) : budget_(budget) {}

    // What owner (a page or form object) read as, null when it is not known. Its memory is counted again:
    // the kerning gathered since it was stored is a part of it.
    std::shared_ptr<const ReadContent> Find(QPDFObjGen owner);
    // Keeps what owner reads as now, in place of what it read as before.
    void Store(QPDFObjGen owner, std::shared_ptr<const ReadContent> read);
    void Forget(QPDFObjGen owner);
    void Clear();

    // Counts the changes of owner's content (flushes), so that an editor can tell that its content changed
    // while it was open (a template open inside itself and changed there).
    std::uint64_t Version(QPDFObjGen owner) const;
    void NoteChange(QPDFObjGen owner) { ++versions_[owner]; }

  private:
    // Drops what came in last, except keep, until what is kept fits the budget.
    void MakeRoom(QPDFObjGen keep);

    struct Entry {
        std::shared_ptr<const ReadContent> read;
        std::size_t bytes = 0;
        std::uint64_t stored = 0;  // when it came in
    };
    std::size_t budget_;
    std::size_t used_ = 0;
    std::uint64_t clock_ = 0;
    std::map<QPDFObjGen, Entry> entries_;
    std::map<std::uint64_t, QPDFObjGen> byArrival_;
    std::map<QPDFObjGen, std::uint64_t> versions_;
};

}  // namespace pdfengine
