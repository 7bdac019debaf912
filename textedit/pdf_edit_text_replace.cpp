// CPDFEditText: the replacement. Every record a match touches is removed (from the match's piece on) and its
// surviving characters are written back with the new text in place of the matched ones; the rest of the run
// up to the next match is removed and written again behind the new text, so the line closes up or opens out
// around it.
//
// Which characters were matched is found again by walking SearchText: SearchPos moves through it while the
// characters of the pieces are compared with it. While it stands inside the search string (past its start and
// before its end), the characters met next still belong to the match being replaced ("owed") and are skipped.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/app_error.h"
#include "textedit/matrix.h"
#include "textedit/pdf_edit_text.h"

namespace {

constexpr char16_t Space = u' ';
constexpr char16_t NoBreakSpace = 0x00A0;
constexpr char16_t SoftHyphen = 0x00AD;

bool MatchesSearchCharacter(char16_t text, char16_t wanted) {
    return text == wanted || (text == NoBreakSpace && wanted == Space) ||
           (text == SoftHyphen && wanted == u'-');
}

// Stands in for the piece of a record that has none, so a match made of a gap alone writes only its new text.
const TPDFPiece NoPiece{0.0f, nullptr, 0, 0.0f};

}  // namespace

void CPDFEditText::ReplacePattern(const std::u16string& newText) {
    NewText = reinterpret_cast<const uint16_t*>(newText.data());
    NewLength = static_cast<int32_t>(newText.size());

    if (!PDF.InitStack(Stack)) throw AppError("-1");
    OutMatrix = IdentityMatrix();
    Shift.x = 0.0;
    RecordNo = 0;
    int32_t content = -1;
    bool editingTemplate = false;

    FittedLines.clear();
    Measuring = false;
    CurrentLine = -1;
    ValueStyles.clear();
    StyledParts.clear();
    CollectingStyles = false;
    CollectedMatch = -1;

    int32_t i = 0;
    while (i < Matches.Count) {
        const TextMatch& m = Matches.Get(i);
        const bool contentStarts = i == 0 || m.Template != content;
        if (m.Template != content) {
            if (!PDF.FlushPageContent(Stack)) throw AppError("-1");
            if (editingTemplate) PDF.EndTemplate();
            if (!PDF.EditTemplate2(m.Template)) throw AppError("-1");
            editingTemplate = true;
            if (!PDF.InitStack(Stack)) throw AppError("-1");
            RecordNo = 0;
            content = m.Template;
        }
        if (contentStarts) PlanValueStyles(i);
        if (contentStarts && FitLongValues) PlanLineFits(i);
        i = RewriteLine(i);
    }

    if (!PDF.FlushPageContent(Stack)) throw AppError("-1");
    if (editingTemplate) PDF.EndTemplate();
}

// Rewrites the line (the chain of matches on one run) that begins with match `index`, reading the content
// up to its first record. Returns the index of the next match still to handle.
int32_t CPDFEditText::RewriteLine(int32_t index) {
    const TextMatch& m = Matches.Get(index);
    while (RecordNo < m.FirstRecord) {
        ReadRecord();
        ++RecordNo;
    }
    // The record before the match's first one is in the stack: a match that begins at the gap after it is
    // written from its end.
    if (m.FirstInRun && RecordNo > 0) OutMatrix = EndMatrix();

    ++CurrentLine;
    HaveMore = ReadRecord();
    if (m.PieceIndex <= 0) {
        RemoveRecordText();
        CurMatrix = MatrixMultiply(Stack.CTM, Stack.TextMatrix);
        if (m.PieceIndex == 0) AdvanceToMatchText(CurMatrix, m);
    } else {
        PieceOf(m);  // validates the index before the library is told to cut there
        Stack.CutAtPiece = m.PieceIndex;
        RemoveRecordText();
        Shift.x = PieceOffset(m);
        LastMatrix = MatrixMultiply(Stack.TextMatrix, Shift);
        CurMatrix = MatrixMultiply(Stack.CTM, LastMatrix);
    }
    return RewriteMatch(index, m);
}

// The match's first record is in the stack, its text removed from the match's piece on, and CurMatrix stands
// where that piece is to be written.
int32_t CPDFEditText::RewriteMatch(int32_t index, const TextMatch& match) {
    const float halfSpace = -(Stack.SpaceWidth * 0.5f);
    int32_t lastIndex = index;
    while (lastIndex + 1 < Matches.Count && Matches.Get(lastIndex + 1).FirstRecord == match.FirstRecord &&
           Matches.Get(lastIndex + 1).Template == match.Template) {
        ++lastIndex;
    }
    const bool severalInRecord = lastIndex > index;

    // A match that begins at the gap before its record is written from the end of the previous record (or
    // the write position of the chain), and the whole record follows it from there.
    const bool atRecordGap = match.PieceIndex < 0;
    if (atRecordGap) CurMatrix = OutMatrix;

    int32_t pieceNo = std::max(match.PieceIndex, 0);
    int32_t next = WriteMatchPiece(CurMatrix, index, lastIndex, PieceOf(match));
    while (next <= lastIndex) {
        const TextMatch& other = Matches.Get(next);
        if (other.PieceIndex <= pieceNo) throw AppError("-1");  // the search never records such an order
        const TPDFPiece& piece = PieceOf(other);
        for (int32_t k = pieceNo + 1; k < other.PieceIndex; ++k) {
            ApplyAdvanceWrap(CurMatrix, halfSpace, Stack.Pieces[k]);
            WritePieceRest(CurMatrix, Stack.Pieces[k], 0);
        }
        if (other.CharIndex >= 0 && SearchText[SearchPos] != Space && !AdvanceBelongsToMatch(piece)) {
            AdvanceMatrix(CurMatrix, -piece.Advance);
        }
        pieceNo = other.PieceIndex;
        next = WriteMatchPiece(CurMatrix, next, lastIndex, piece);
    }

    for (int32_t k = pieceNo + 1; k < Stack.PieceCount; ++k) {
        const TPDFPiece& piece = Stack.Pieces[k];
        if (severalInRecord || atRecordGap) {
            ApplyAdvanceWrap(CurMatrix, halfSpace, piece);
            WritePieceRest(CurMatrix, piece, 0);
        } else {
            ApplyAdvance(CurMatrix, halfSpace, piece);
            if (MatchOwesCharacters()) {
                const int32_t s = SkipMatched(piece.Text, piece.Length);
                WriteText(CurMatrix, piece.Text + s, piece.Length - s);
            } else {
                WriteText(CurMatrix, piece.Text, piece.Length);
            }
        }
    }
    if (atRecordGap) OutMatrix = CurMatrix;
    return ContinueMatch(lastIndex + 1, Matches.Get(lastIndex));
}

// Writes `piece`, in which match `index` begins: the characters before the match, the new text, and what is
// left after the matched characters. Further matches of the same record (up to lastIndex) that begin later in
// this piece are written in the same way, segment by segment. Returns the index of the first match not
// handled.
int32_t CPDFEditText::WriteMatchPiece(Matrix& m, int32_t index, int32_t lastIndex, const TPDFPiece& piece) {
    const TextMatch& match = Matches.Get(index);
    const int32_t pieceNo = std::max(match.PieceIndex, 0);
    int32_t pos = 0;
    if (match.CharIndex < 0) {
        // The match begins with a space that a gap stood for.
        BeginMatchText(index, 1);
        pos = SkipMatched(piece.Text, piece.Length);
        if (NewLength > 0) WriteNewText(m, index);
    } else if (match.CharIndex == 0) {
        BeginMatchText(index, 0);
        pos = SkipMatched(piece.Text, piece.Length);
        if (NewLength > 0) WriteNewText(m, index);
    } else {
        // Characters still owed to the previous match (begun in an earlier record) lie in front of this one.
        WriteSkippingOwed(m, piece, 0, match.CharIndex);
        BeginMatchText(index, 0);
        if (NewLength > 0) WriteNewText(m, index);
        pos = match.CharIndex + SkipMatched(piece.Text + match.CharIndex, piece.Length - match.CharIndex);
    }

    int32_t next = index + 1;
    while (next <= lastIndex && Matches.Get(next).PieceIndex == pieceNo && Matches.Get(next).CharIndex >= 0) {
        const int32_t start = std::clamp(Matches.Get(next).CharIndex, pos, piece.Length);
        WriteSkippingOwed(m, piece, pos, start);
        BeginMatchText(next, 0);
        if (NewLength > 0) WriteNewText(m, next);
        pos = start + SkipMatched(piece.Text + start, piece.Length - start);
        ++next;
    }
    if (pos < piece.Length) WriteText(m, piece.Text + pos, piece.Length - pos);
    return next;
}

// Writes the characters [from, to) of `piece`, leaving out those at their start that are still owed to the
// match being replaced.
void CPDFEditText::WriteSkippingOwed(Matrix& m, const TPDFPiece& piece, int32_t from, int32_t to) {
    const int32_t skipped = MatchOwesCharacters() ? SkipMatched(piece.Text + from, to - from) : 0;
    if (to - from - skipped > 0) WriteText(m, piece.Text + from + skipped, to - from - skipped);
}

// Writes `piece` from `from` on, leaving out the characters still owed to the match being replaced; a piece
// that owes nothing is written whole.
void CPDFEditText::WritePieceRest(Matrix& m, const TPDFPiece& piece, int32_t from) {
    if (MatchOwesCharacters()) {
        const int32_t s = SkipMatched(piece.Text + from, piece.Length - from);
        if (piece.Length - from - s > 0) WriteText(m, piece.Text + from + s, piece.Length - from - s);
    } else {
        WriteText(m, piece.Text + from, piece.Length - from);
    }
}

// Writes the pieces [firstPiece, endPiece) of the record in the stack as the continuation of a match does:
// each after its advance, without the characters still owed to the match.
void CPDFEditText::WriteOwedPieces(Matrix& m, int32_t firstPiece, int32_t endPiece) {
    const float halfSpace = -Stack.SpaceWidth / 2.0f;
    for (int32_t k = firstPiece; k < endPiece; ++k) {
        ApplyAdvance(m, halfSpace, Stack.Pieces[k]);
        WritePieceRest(m, Stack.Pieces[k], 0);
    }
}

// The stack still holds the first record of `last`, the match handled last, as read. Rewrites the records
// that follow it on the same run up to the next match, and goes on into the next match when it lies on the
// same run.
int32_t CPDFEditText::ContinueMatch(int32_t next, const TextMatch& last) {
    if (!HaveMore) {
        ++RecordNo;
        return next;
    }
    // A next match in another content (a template after the page) is no part of this run: the run goes on
    // to its own end rather than stopping at that match's record number.
    const TextMatch* nextMatch =
        next < Matches.Count && Matches.Get(next).Template == last.Template ? &Matches.Get(next) : nullptr;
    const int32_t nextFirst = nextMatch ? nextMatch->FirstRecord : INT32_MAX;

    LastX = 0.0;
    LastY = 0.0;
    OutMatrix = CurMatrix;
    CurMatrix = EndMatrix();
    TransformPoint(CurMatrix, LastX, LastY);
    Angle = TextAngle(CurMatrix);
    double threshold = MatrixScale(CurMatrix) * Stack.SpaceWidth * 0.5;
    ++RecordNo;

    // The records wholly inside the match: their remainders follow the new text directly.
    while (RecordNo < last.LastRecord) {
        HaveMore = ReadRecord();
        if (!HaveMore) return next;
        ++RecordNo;
        CurMatrix = MatrixMultiply(Stack.CTM, Stack.TextMatrix);
        double x = 0.0, y = 0.0;
        TransformPoint(CurMatrix, x, y);
        ConsumeGapSpace(x, y, threshold);
        RemoveRecordText();
        WriteOwedPieces(OutMatrix, 0, Stack.PieceCount);
        threshold = NoteRecordEnd(CurMatrix);
    }

    // The rest of the run, up to the next match.
    if (IsSingular(CurMatrix)) return next;
    Matrix inverse = CurMatrix;
    MatrixInvert(inverse);
    Angle = TextAngle(CurMatrix);
    int32_t runAngle = Angle;
    while (HaveMore && RecordNo < nextFirst) {
        HaveMore = ReadRecord();
        if (!HaveMore) return next;
        ++RecordNo;
        double x = 0.0, y = 0.0;
        LocateRecord(CurMatrix, x, y);
        // The search's test for a record that continues the run; a record it breaks at stays unchanged.
        if (IsSingular(CurMatrix) || Angle != runAngle) {
            nextMatch = nullptr;
            break;
        }
        double gap = 0.0, rise = 0.0;
        MeasureGap(inverse, CurMatrix, x, y, gap, rise);
        if (rise > 2.0 || gap < -threshold || gap > 6.0 * threshold) {
            nextMatch = nullptr;
            break;
        }
        RemoveRecordText();
        ApplyGap(OutMatrix, gap, threshold);
        WriteOwedPieces(OutMatrix, 0, Stack.PieceCount);
        runAngle = Angle;
        threshold = NoteRecordEnd(CurMatrix);
    }
    if (nextMatch == nullptr || nextMatch->FirstInRun) return next;

    // The next match begins in the next record of the same run: go on into it.
    HaveMore = ReadRecord();
    double x = 0.0, y = 0.0;
    LocateRecord(CurMatrix, x, y);
    const double gap = Angle == 0 ? x - LastX : Distance(LastX, LastY, x, y);
    ApplyGap(OutMatrix, gap, threshold);
    const int32_t k = nextMatch->PieceIndex;
    if (k > 0 || (last.LastRecord == nextMatch->FirstRecord && MatchOwesCharacters())) {
        // The record is rewritten from its first piece: the pieces in front of the next match are kept text
        // of the chain and follow the new text before them (left in the content, they would stay where they
        // were, under it), without the characters that still belong to the match handled last.
        const int32_t matchPiece = std::max(k, 0);
        PieceOf(*nextMatch);
        RemoveRecordText();
        CurMatrix = OutMatrix;
        WriteOwedPieces(CurMatrix, 0, matchPiece);
        if (nextMatch->CharIndex >= 0)
            ApplyAdvance(CurMatrix, -Stack.SpaceWidth / 2.0f, Stack.Pieces[matchPiece]);
    } else {
        RemoveRecordText();
        CurMatrix = OutMatrix;
        if (k == 0) AdvanceToMatchText(CurMatrix, *nextMatch);
    }
    return RewriteMatch(next, *nextMatch);
}

bool CPDFEditText::MatchOwesCharacters() const {
    return SearchPos > 0 && SearchText[SearchPos] != 0;
}

// Skips the characters the search matched, with the search's equivalences: a no-break space in the text
// matched a space, a soft hyphen a hyphen-minus. Stopping at them instead would write the rest of the
// matched text again behind the new one.
int32_t CPDFEditText::SkipMatched(const uint16_t* text, int32_t count) {
    int32_t s = 0;
    while (s < count && SearchText[SearchPos] != 0 &&
           MatchesSearchCharacter(text[s], SearchText[SearchPos])) {
        ConsumeSearchCharacter();
        ++s;
    }
    return s;
}

void CPDFEditText::AdvanceMatrix(Matrix& m, double width) {
    Shift.x = width;
    m = MatrixMultiply(m, Shift);
}

// The advance before a piece whose first character the match still owes lies between two replaced
// characters (kerning inside the old text): it goes with them, so the text behind the new value keeps its
// own distance instead of moving by the old word's kerning.
bool CPDFEditText::AdvanceBelongsToMatch(const TPDFPiece& piece) const {
    return MatchOwesCharacters() && piece.Length > 0 &&
           MatchesSearchCharacter(piece.Text[0], SearchText[SearchPos]);
}

void CPDFEditText::ApplyAdvance(Matrix& m, float halfSpace, const TPDFPiece& piece) {
    if (piece.Advance < halfSpace && SearchText[SearchPos] == Space) {
        ConsumeGapCharacter();  // the gap stood for a matched space
    } else if (!AdvanceBelongsToMatch(piece)) {
        AdvanceMatrix(m, -piece.Advance);
    }
}

void CPDFEditText::ApplyAdvanceWrap(Matrix& m, float halfSpace, const TPDFPiece& piece) {
    if (piece.Advance < halfSpace && SearchText[SearchPos] == Space) {
        ConsumeGapCharacter();
        if (SearchText[SearchPos] == 0) SearchPos = 0;
    } else if (!AdvanceBelongsToMatch(piece)) {
        AdvanceMatrix(m, -piece.Advance);
    }
}

void CPDFEditText::ApplyGap(Matrix& m, double gap, double threshold) {
    if (gap > threshold && SearchText[SearchPos] == Space) {
        ConsumeGapCharacter();
        return;
    }
    // A gap inside the matched text (the producer's kerning between two of its records) went with the old
    // text: the new text was measured as a whole.
    if (MatchOwesCharacters()) return;
    // The gap is measured in page space; the write matrix advances in its own text-space units.
    const double unit = std::hypot(m.a, m.b);
    AdvanceMatrix(m, unit > 0.0 ? gap / unit : 0.0);
}

void CPDFEditText::ConsumeGapSpace(double x, double y, double threshold) {
    const double gap = Angle == 0 ? x - LastX : Distance(LastX, LastY, x, y);
    if (gap > threshold && SearchText[SearchPos] == Space) ConsumeGapCharacter();
}

// A match that begins in the text of its record's first piece starts after that piece's advance: a TJ that
// opens with a displacement (pdfTeX starts the TJ after a colour change with the word space) draws its
// first glyph there, not at the record's origin.
void CPDFEditText::AdvanceToMatchText(Matrix& m, const TextMatch& match) {
    if (match.CharIndex >= 0 && Stack.PieceCount > 0 && Stack.Pieces != nullptr) {
        AdvanceMatrix(m, -Stack.Pieces[0].Advance);
    }
}

double CPDFEditText::PieceOffset(const TextMatch& match) const {
    double offset = 0.0;
    for (int32_t k = 0; k < match.PieceIndex; ++k) {
        offset -= Stack.Pieces[k].Advance;
        offset += Stack.Pieces[k].Width;
    }
    if (match.CharIndex >= 0) offset -= Stack.Pieces[match.PieceIndex].Advance;
    return offset;
}

// The piece in which `match` begins, in the record now in the stack (piece 0 for a match that begins at the
// gap before the record). Raises "-1" when the record no longer has it, rather than reading past its pieces.
const TPDFPiece& CPDFEditText::PieceOf(const TextMatch& match) const {
    const int32_t k = std::max(match.PieceIndex, 0);
    if (match.PieceIndex < 0 && Stack.PieceCount == 0) return NoPiece;
    if (k >= Stack.PieceCount || Stack.Pieces == nullptr || match.CharIndex > Stack.Pieces[k].Length) {
        throw AppError("-1");
    }
    return Stack.Pieces[k];
}

// Reads the next text record of the content into the stack; while measuring, also notes where it lies.
bool CPDFEditText::ReadRecord() {
    const bool delivered = PDF.GetPageText(Stack);
    if (Measuring) NoteSpan(delivered);
    return delivered;
}

// Removes the text of the record just read (from CutAtPiece on); while measuring, only notes that the line
// being rewritten moves it.
void CPDFEditText::RemoveRecordText() {
    if (CollectingStyles) return;
    if (!Measuring) {
        PDF.ReplacePageTextA("", Stack);
    } else if (LastSpan >= 0) {
        Spans[LastSpan].Line = CurrentLine;
    }
}

Matrix CPDFEditText::EndMatrix() {
    Shift.x = Stack.TextWidth;
    LastMatrix = MatrixMultiply(Stack.TextMatrix, Shift);
    return MatrixMultiply(Stack.CTM, LastMatrix);
}
