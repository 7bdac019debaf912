// CPDFEditText: the opt-in fit of long values. Before the matches of a content are rewritten, the
// replacement runs over them once without removing or drawing anything: it reads the same records in the
// same order, measures every write as it would draw it, and notes where each record of the content lies.
// From that it knows where each rewritten line would end and how far it may reach (LineRoom); a line that
// would pass its room gets factors for its new values (FitIntoRoom), applied when they are drawn. Kept text
// keeps its size and scaling and simply follows the narrower values.
#include <cmath>

#include "platform/app_error.h"
#include "platform/flag_scope.h"
#include "textedit/matrix.h"
#include "textedit/pdf_edit_text.h"

// The content of match firstMatch has just been made the one being edited and its reading starts from the
// first record. Measures the lines of all its matches, works out their factors into LineFits, and leaves
// the engine as it was, reading again from the first record.
void CPDFEditText::PlanLineFits(int32_t firstMatch) {
    const int32_t content = Matches.Get(firstMatch).Template;
    const ReplaceCursor cursor = SaveCursor();

    Spans.clear();
    Lines.clear();
    LineFits.clear();
    LastSpan = -1;
    CurrentLine = -1;
    {
        FlagScope measuring(Measuring);
        int32_t i = firstMatch;
        while (i < Matches.Count && Matches.Get(i).Template == content) i = RewriteLine(i);
        // The rest of the content: its text bounds the room of every line.
        while (ReadRecord()) continue;
    }

    for (int32_t line = 0; line < static_cast<int32_t>(Lines.size()); ++line) {
        const RewrittenLine& rewritten = Lines[line];
        FitFactors factors;
        if (rewritten.HasFrame) {
            const double room = LineRoom(rewritten.Frame, line, Spans);
            const double overrun = rewritten.Frame.Along(rewritten.EndX, rewritten.EndY) - room;
            factors = FitIntoRoom(overrun, rewritten.NewWidth);
            if (factors.Width() < 1.0) {
                const double left = overrun - rewritten.NewWidth * (1.0 - factors.Width());
                FittedLines.push_back({factors, left > FitTolerance ? left : 0.0});
            }
        }
        LineFits.push_back(factors);
    }

    RestartContent(cursor);
    CurrentLine = -1;
}

// Notes where the record just read lies (nothing when none was delivered: the stack then still holds the
// last record; nor when it draws no character or cannot be located).
void CPDFEditText::NoteSpan(bool delivered) {
    LastSpan = -1;
    if (!delivered || Stack.TextPresent == 0 || Stack.Pieces == nullptr) return;
    bool drawsText = false;
    for (int32_t k = 0; k < Stack.PieceCount && !drawsText; ++k) drawsText = Stack.Pieces[k].Length > 0;
    const Matrix m = MatrixMultiply(Stack.CTM, Stack.TextMatrix);
    if (!drawsText || IsSingular(m)) return;
    TextSpan span;
    TransformPoint(m, span.OriginX, span.OriginY);
    span.EndX = Stack.TextWidth;
    TransformPoint(m, span.EndX, span.EndY);
    span.Angle = TextAngle(m);
    Spans.push_back(span);
    LastSpan = static_cast<int32_t>(Spans.size()) - 1;
}

// While measuring: the write that ended at `end` is the last of the current line so far.
void CPDFEditText::NoteWrite(const Matrix& end) {
    if (CurrentLine < 0) return;
    if (static_cast<int32_t>(Lines.size()) <= CurrentLine) Lines.resize(static_cast<size_t>(CurrentLine) + 1);
    Lines[CurrentLine].EndX = end.x;
    Lines[CurrentLine].EndY = end.y;
}

// Writes the new text of match matchIndex at m. With the fit on: while measuring, notes where the line's
// values start and how wide they are; when drawing, applies the line's factors.
void CPDFEditText::WriteNewText(Matrix& m, int32_t matchIndex) {
    if (CollectingStyles) return;
    if (!FitLongValues || CurrentLine < 0) {
        WriteValue(m, matchIndex, nullptr);
        return;
    }
    if (Measuring) {
        if (static_cast<int32_t>(Lines.size()) <= CurrentLine)
            Lines.resize(static_cast<size_t>(CurrentLine) + 1);
        if (!Lines[CurrentLine].HasFrame) {
            Lines[CurrentLine].Frame = FrameOf(m);
            Lines[CurrentLine].HasFrame = true;
        }
        const double startX = m.x, startY = m.y;
        WriteValue(m, matchIndex, nullptr);
        Lines[CurrentLine].NewWidth += Distance(startX, startY, m.x, m.y);
        return;
    }
    const bool fitted =
        CurrentLine < static_cast<int32_t>(LineFits.size()) && LineFits[CurrentLine].Width() < 1.0;
    WriteValue(m, matchIndex, fitted ? &LineFits[CurrentLine] : nullptr);
}
