// The pieces an editor hands out with each text record (TPDFStack::Pieces), converted from the records'
// own pieces the first time a record is delivered and kept while the editor reads the same content: the
// replacement reads again the records the search read, and those deliveries convert nothing.
#pragma once

#include <cstddef>
#include <memory>

#include "dynapdf/pdf_records.h"

namespace pdfengine {

struct ReadContent;

class DeliveredPieces {
  public:
    // The pieces of record `index` of read (which holds it), valid while read is the content delivered
    // from; null when the record has none.
    TPDFPiece* Of(const std::shared_ptr<const ReadContent>& read, std::size_t index);

  private:
    void Reset(const std::shared_ptr<const ReadContent>& read);

    // The content the pieces are of. Held weakly, so that it is told apart from any content read later
    // (the two cannot share an owner) without being kept in memory.
    std::weak_ptr<const ReadContent> of_;
    // Indexed as the content's pieces; filled for the records before converted_ (records are delivered
    // in order, from the first).
    std::unique_ptr<TPDFPiece[]> pieces_;
    std::size_t capacity_ = 0;
    std::size_t converted_ = 0;
};

}  // namespace pdfengine
