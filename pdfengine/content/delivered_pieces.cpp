/*
 * Converts a content's pieces to TPDFPiece lazily: Of calls Reset when handed another content,
 * converts records up to the one asked for, and returns a pointer into one shared array.
 */
#include "pdfengine/content/delivered_pieces.h"

#include "pdfengine/content/content_cache.h"
#include "pdfengine/content/content_interpreter.h"

namespace pdfengine {

void DeliveredPieces::Reset(const std::shared_ptr<const ReadContent>& read) {
    of_ = read;
    converted_ = 0;
    const std::size_t count = read->content.pieces.size();
    // The array only grows; a smaller content overwrites the entries left from the last one before
    // they are delivered.
    if (count > capacity_) {
        pieces_.reset();  // the old pieces go before the new ones are made
        pieces_.reset(new TPDFPiece[count]);
        capacity_ = count;
    }
}

TPDFPiece* DeliveredPieces::Of(const std::shared_ptr<const ReadContent>& read, std::size_t index) {
    // Same owner only if neither orders before the other; an empty of_ differs too, so the first
    // call resets.
    if (of_.owner_before(read) || read.owner_before(of_)) Reset(read);
    const InterpretedContent& content = read->content;
    // With converted_ at 2 and index 4, records 2 to 4 are converted; an index below converted_
    // converts nothing.
    for (; converted_ <= index; ++converted_) {
        const TextRecord& record = content.records[converted_];
        const RecordPiece* in = content.pieces.data() + record.firstPiece;
        TPDFPiece* out = pieces_.get() + record.firstPiece;
        const auto* texts = reinterpret_cast<const uint16_t*>(content.texts.data());
        for (std::size_t i = 0, count = static_cast<std::size_t>(record.stack.PieceCount); i < count; ++i) {
            out[i].Advance = static_cast<float>(in[i].advance);
            // Points into the content's own texts, so it lives no longer than they do.
            out[i].Text = texts + in[i].textStart;
            out[i].Length = static_cast<int32_t>(in[i].textLength);
            out[i].Width = static_cast<float>(in[i].width);
        }
    }
    const TextRecord& record = content.records[index];
    return record.stack.PieceCount == 0 ? nullptr : pieces_.get() + record.firstPiece;
}

}  // namespace pdfengine
