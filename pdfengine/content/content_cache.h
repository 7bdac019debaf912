// What reading a content gave (its text records, templates and what a flush needs), kept for the whole
// run, so that a content is interpreted once however often pages and templates are opened, until a flush
// changes it (which stores what the content then reads as). Bounded in memory, the bound set by the size
// of the document: when full it keeps what it has and makes room by dropping what came in last, so that a
// document read over and over in the same order still finds its first contents (dropping the oldest would
// find none). One content larger than the whole budget is kept beside the others (the last such one): it
// is the one being worked on, which its editor holds anyway, and the templates kept for it stay.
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

// Memory the records of a document's contents may take: so much a page, within a floor and a ceiling (see
// ContentCacheBudget). A content that is not kept is read again when its page is opened again, which costs
// about what reading it took the first time; what is kept counts fully in the run's peak memory. The
// ceiling is low: a document of more pages than it covers has most of its contents read again when it is
// worked through more than once whatever the budget (a few MiB more save a few per cent), and one worked
// through page by page needs only the page at hand.
inline constexpr std::size_t kContentCacheBytesPerPage = 8u << 10;
inline constexpr std::size_t kContentCacheMinBytes = 2u << 20;
inline constexpr std::size_t kContentCacheMaxBytes = 4u << 20;

// The budget for a document of that many pages.
std::size_t ContentCacheBudget(std::size_t pages);

class ContentCache {
  public:
    explicit ContentCache(std::size_t budget = kContentCacheMinBytes) : budget_(budget) {}

    // A new bound (for a new document): what no longer fits goes at once, the contents that came in last.
    void SetBudget(std::size_t budget);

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
    // Keeps read as the content larger than the budget (in place of the one before).
    void KeepLarge(QPDFObjGen owner, std::shared_ptr<const ReadContent> read);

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
    // The last content found or stored that is larger than the budget, outside it.
    QPDFObjGen largeOwner_;
    std::shared_ptr<const ReadContent> large_;
    std::map<QPDFObjGen, std::uint64_t> versions_;
};

}  // namespace pdfengine
