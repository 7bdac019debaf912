// One open content (a page's content streams, or a form XObject's stream): its text records, the templates
// it draws, removal of text, written text, and the flush that stores the changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/writing.h"

namespace pdfengine {

class ContentCache;
struct ReadContent;
class ContentStorage;

class ContentEditor {
  public:
    // owner is a page object (isPage) or a form XObject stream. cache: what the document's contents read
    // as, and storage: where rewritten contents go, both shared by the editors of one document (null:
    // this editor reads, and stores, for itself).
    ContentEditor(QPDF& pdf, QPDFObjectHandle owner, bool isPage, FontProvider& fonts,
                  EmbeddedFonts& embedded, ContentCache* cache = nullptr, ContentStorage* storage = nullptr);
    ~ContentEditor();
    ContentEditor(const ContentEditor&) = delete;
    ContentEditor& operator=(const ContentEditor&) = delete;

    // Makes the next NextRecord deliver the first text record. False on failure.
    bool InitStack(TPDFStack& stack);
    // Fills stack with the next text record (CutAtPiece 0, TextPresent non-zero) and returns true; when
    // there is none, returns false, and on the very first read leaves TextPresent zero. Pieces and texts
    // stay valid until the next call.
    bool NextRecord(TPDFStack& stack);
    // Tc and Tw of the record last delivered; zero when none is.
    TextSpacing CurrentSpacing() const;
    // The gap that stands for a word space on the line of the record last delivered, for a font size of 1:
    // the commonest displacement between two words of its pieces that the search reads as a space (wider
    // than half a space), else that of the nearest earlier record in the same font. 0 when there is none.
    // Worked out only when asked for (most records are read and never written), from the records as they
    // were at delivery, however the editor goes on (a flush, another page).
    class DeferredWordGap {
      public:
        double Value() const;

      private:
        friend class ContentEditor;
        std::shared_ptr<const ReadContent> read_;
        std::size_t record_ = 0;
    };
    DeferredWordGap CurrentWordGap() const;

    // Whether the content was read whole: all its data decoded and every operator interpreted within the
    // engine's bounds. When not, its records are only a part of its text and its changes cannot be
    // stored; reason (when given) then says why, in words for the user.
    bool ReadWhole(std::string* reason = nullptr);

    // The form XObjects this content draws with Do, in order of first use.
    const std::vector<QPDFObjectHandle>& Templates();

    // Removes the glyphs of the record last delivered (from piece cutAtPiece on when it is above 0),
    // keeping the operator's effect on the text position. False when no record was delivered.
    bool RemoveCurrent(int32_t cutAtPiece);

    // Queues text drawn at m (in this content's space) with state, kerned when kern is set; width
    // bookkeeping is the caller's. False when nothing can be drawn (no face).
    bool WriteText(const Matrix& m, std::u16string_view text, const TextWriteState& state, bool kern = false);

    // Whether the producer kerned the font of the record last delivered anywhere on this content: a
    // displacement of 1e-5 em or more that it put between two characters drawn next to each other (between
    // the pieces of a record, or between two records on one baseline).
    bool CurrentFontKerned() const;
    // How the producer kerned each character of text but the last against the next one in the font of the
    // record last delivered (em, negative: closer): the mean of the displacements it put between the two
    // wherever it drew them next to each other (between the pieces of a record, between two records on one
    // baseline, or 0 inside a piece) on the line of that record (records of its font on its baseline: on a
    // justified line the displacements around its spaces are the line's own), else on the whole content;
    // nullopt where neither shows the pair.
    std::vector<std::optional<double>> CurrentPairKerning(std::u16string_view text) const;

    // Where the record last delivered shows text itself (across its pieces), the displacement it put after
    // each of its characters (em; 0 after the last): text the line already shows is drawn as the line draws
    // it. Empty when the record does not show it.
    std::vector<double> CurrentRecordKerningOf(std::u16string_view text) const;

    // Whether text is a part of one piece of the record last delivered: text written back as it stood,
    // which keeps the producer's own positioning (no kerning of ours).
    bool CurrentRecordHolds(std::u16string_view text) const;

    // Queues bytes shown with an existing font object of the document, drawn at m with state (its face is
    // not used): the font gets the name this content's resources already give it, else a fresh one.
    // wordBreaks: the byte offsets after which word spacing applies, one per U+0020 of the glyph ending
    // there (or written as a gap); adjustments: displacements between the glyphs.
    bool WriteEncodedText(const Matrix& m, QPDFObjectHandle fontObject, const std::string& bytes,
                          const TextWriteState& state, const std::vector<std::size_t>& wordBreaks = {},
                          const std::vector<GlyphAdjustment>& adjustments = {});

    // Notes where text written with WriteText or WriteEncodedText lies: at m, width in m's x units. The
    // flush aligns the written text with the removed one, and the underlines and (on a page) the link
    // annotations under replaced words follow them.
    void NoteWritten(const Matrix& m, std::u16string_view text, double width);

    // Stores removals and written text in the content (a page's content shared with another page is
    // copied; a form is changed in place). True also when there was nothing to store.
    bool Flush();

    QPDFObjectHandle Owner() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pdfengine
