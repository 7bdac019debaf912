// CPDFEditText: values over text drawn in several styles. A tagged text may cross a colour change ("Look
// for the Limited Edition badge" around red words), so its characters come from records drawn in different
// states. The rewrite writes the new value before it reads the records that follow its first one, so a
// pass ahead of it walks the content's matches the same way, removing and drawing nothing, and notes the
// style of each matched character. The value is then drawn in runs that keep those styles (StyleRunsFor),
// each run following the one before it as consecutive writes do.
#include <algorithm>
#include <string>

#include "platform/app_error.h"
#include "platform/flag_scope.h"
#include "textedit/pdf_edit_text.h"

CPDFEditText::ReplaceCursor CPDFEditText::SaveCursor() const {
    return ReplaceCursor{OutMatrix, CurMatrix, LastMatrix, Shift,       LastX,   LastY,
                         Angle,     RecordNo,  SearchPos,  CurrentLine, HaveMore};
}

void CPDFEditText::RestartContent(const ReplaceCursor& cursor) {
    OutMatrix = cursor.Out;
    CurMatrix = cursor.Cur;
    LastMatrix = cursor.Last;
    Shift = cursor.Shift;
    LastX = cursor.LastX;
    LastY = cursor.LastY;
    Angle = cursor.Angle;
    RecordNo = cursor.RecordNo;
    SearchPos = cursor.SearchPos;
    CurrentLine = cursor.CurrentLine;
    HaveMore = cursor.HaveMore;
    if (!PDF.InitStack(Stack)) throw AppError("-1");
}

// The content of match firstMatch has just been made the one being edited and its reading starts from the
// first record. The search notes the matches whose characters it found in records of different styles; a
// content without one is not read ahead.
void CPDFEditText::PlanValueStyles(int32_t firstMatch) {
    const int32_t content = Matches.Get(firstMatch).Template;
    int32_t lastStyled = -1;
    for (int32_t i = firstMatch; i < Matches.Count && Matches.Get(i).Template == content; ++i) {
        if (Matches.Get(i).SeveralStyles) lastStyled = i;
    }
    if (lastStyled < 0) return;

    const ReplaceCursor cursor = SaveCursor();
    {
        FlagScope collecting(CollectingStyles);
        CollectedMatch = -1;
        int32_t i = firstMatch;
        while (i <= lastStyled) i = RewriteLine(i);
        FinishCollectedMatch();
    }
    RestartContent(cursor);
}

// SearchPos starts at searchPos for match index, whose new text is written next. While collecting, the
// characters consumed from here on are noted for it; a match that begins with a space that a gap stood
// for (searchPos 1) has that space in the style of the record it begins in.
void CPDFEditText::BeginMatchText(int32_t index, int32_t searchPos) {
    SearchPos = searchPos;
    if (!CollectingStyles) return;
    FinishCollectedMatch();
    CollectedMatch = index;
    CollectedStyles.assign(std::char_traits<char16_t>::length(SearchText.get()), std::nullopt);
    if (searchPos > 0 && !CollectedStyles.empty()) CollectedStyles[0] = StyleOf(Stack);
}

// The character at SearchPos was matched by the record in the stack, or (gap) stood for by a gap: a space
// between two words keeps the style of the character before it, so the runs of a value break where the
// words do. Each position is noted once: the walk that goes back to the start of the search text after a
// match (pieces written whole) consumes characters of no match.
void CPDFEditText::NoteConsumedStyle(bool gap) {
    if (CollectedMatch < 0 || SearchPos < 0 || SearchPos >= static_cast<int32_t>(CollectedStyles.size()) ||
        CollectedStyles[SearchPos]) {
        return;
    }
    if (gap && SearchPos > 0 && CollectedStyles[SearchPos - 1]) {
        CollectedStyles[SearchPos] = CollectedStyles[SearchPos - 1];
    } else {
        CollectedStyles[SearchPos] = StyleOf(Stack);
    }
}

// Keeps the styles of the match noted last when they are not all one: a character the walk did not note
// takes the style of the one before it (the first noted one for those at the start).
void CPDFEditText::FinishCollectedMatch() {
    if (CollectedMatch < 0) return;
    const int32_t match = CollectedMatch;
    CollectedMatch = -1;
    std::optional<TextStyle> first;
    for (const std::optional<TextStyle>& style : CollectedStyles) {
        if (style) {
            first = style;
            break;
        }
    }
    if (!first) return;
    std::vector<TextStyle> styles;
    styles.reserve(CollectedStyles.size());
    bool several = false;
    for (const std::optional<TextStyle>& style : CollectedStyles) {
        styles.push_back(style ? *style : (styles.empty() ? *first : styles.back()));
        several = several || !(styles.back() == *first);
    }
    if (several) ValueStyles[match] = std::move(styles);
}

// Writes the new value of match matchIndex at m: one write in the record's style, or, when the matched text
// was drawn in several styles, one write per run of StyleRunsFor, each in its style. Runs of one font and
// size lie where they lie in the value written whole (each starts where the value's end lies less the width
// of the value from that run on, so the kerning between two runs is kept) and m moves by the whole value's
// width, as for a value of one style; runs of different fonts or sizes follow each other.
void CPDFEditText::WriteValue(Matrix& m, int32_t matchIndex, const FitFactors* fit) {
    const auto found = ValueStyles.find(matchIndex);
    if (found == ValueStyles.end()) {
        WriteText(m, NewText, NewLength, fit);
        return;
    }
    const std::u16string_view oldText(SearchText.get(), found->second.size());
    const std::u16string_view newText(reinterpret_cast<const char16_t*>(NewText),
                                      static_cast<size_t>(NewLength));
    const std::vector<StyledRun> runs = StyleRunsFor(oldText, found->second, newText);
    const TextStyle recordStyle = StyleOf(Stack);
    if (runs.empty() || (runs.size() == 1 && runs[0].Style == recordStyle)) {
        WriteText(m, NewText, NewLength, fit);
        return;
    }
    bool oneFace = true;
    for (const StyledRun& run : runs) {
        oneFace = oneFace && run.Style.FontHandle == runs[0].Style.FontHandle &&
                  run.Style.FontSize == runs[0].Style.FontSize;
    }
    if (!Measuring) {
        for (const StyledRun& run : runs) {
            const std::u16string part(
                newText.substr(static_cast<size_t>(run.Start), static_cast<size_t>(run.Length)));
            if (std::find(StyledParts.begin(), StyledParts.end(), part) == StyledParts.end())
                StyledParts.push_back(part);
        }
    }
    const double widthFactor = fit != nullptr ? fit->Width() : 1.0;
    try {
        if (oneFace) {
            ApplyStyle(runs[0].Style, Stack);
            const double whole = MeasureText(NewText, NewLength);
            const Matrix start = m;
            for (const StyledRun& run : runs) {
                Matrix at = start;
                if (run.Start > 0)
                    AdvanceMatrix(
                        at, (whole - MeasureText(NewText + run.Start, NewLength - run.Start)) * widthFactor);
                ApplyStyle(run.Style, Stack);
                WriteText(at, NewText + run.Start, run.Length, fit);
            }
            m = start;
            AdvanceMatrix(m, whole * widthFactor);
        } else {
            for (const StyledRun& run : runs) {
                ApplyStyle(run.Style, Stack);
                WriteText(m, NewText + run.Start, run.Length, fit);
            }
        }
    } catch (...) {
        ApplyStyle(recordStyle, Stack);
        throw;
    }
    ApplyStyle(recordStyle, Stack);
}
