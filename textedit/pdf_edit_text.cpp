// CPDFEditText: the engine object and the search.
#include "textedit/pdf_edit_text.h"

#include <algorithm>

#include "platform/app_error.h"
#include "textedit/matrix.h"
#include "textedit/unit_scan.h"

namespace {

constexpr char16_t Space = u' ';
constexpr char16_t NoBreakSpace = 0x00A0;
constexpr char16_t HyphenMinus = u'-';
constexpr char16_t SoftHyphen = 0x00AD;

bool IsSpaceCharacter(char16_t ch) {
    return ch == Space || ch == NoBreakSpace;
}

// Outside a match, with a search text that does not begin with a space: passes over the pieces from k on up
// to the first unit that can begin a match (one that finder finds). Returns that unit's piece and sets unit
// to its index, or returns count when the pieces hold none.
//
// Pieces whose characters follow one another in memory (the library keeps a record's characters in one
// block, piece after piece) are searched as one text, so that the many short pieces of a kerned line cost
// one scan instead of one each.
template <bool TwoFirstUnits>
int32_t SkipToFirstUnit(const TPDFPiece* pieces, int32_t k, int32_t count,
                        const unitscan::UnitFinder<TwoFirstUnits>& finder, int32_t& unit) {
    while (k < count) {
        if (pieces[k].Length <= 0) {
            ++k;
            continue;
        }
        const uint16_t* text = pieces[k].Text;
        const uint16_t* textEnd = text + pieces[k].Length;
        int32_t end = k + 1;
        while (end < count && pieces[end].Text == textEnd && pieces[end].Length >= 0) {
            textEnd += pieces[end].Length;
            ++end;
        }
        if (textEnd - text > INT32_MAX) {
            textEnd = text + pieces[k].Length;
            end = k + 1;
        }
        const auto length = static_cast<int32_t>(textEnd - text);
        int32_t at = finder.Find(text, length);
        if (at < length) {
            // The piece that holds it: the first of the joined ones whose characters reach past it.
            while (at >= pieces[k].Length) at -= pieces[k++].Length;
            unit = at;
            return k;
        }
        k = end;
    }
    return count;
}

// Whether the text ends with a space after the pieces [from, to) were passed over outside a match
// (afterSpace: before them). The last of them that has characters or a gap decides: a gap counts as a space,
// and the characters that follow it as their last one says.
bool AfterSpaceBehind(const TPDFPiece* pieces, int32_t from, int32_t to, float halfSpace, bool afterSpace) {
    for (int32_t k = to - 1; k >= from; --k) {
        if (pieces[k].Length > 0) return IsSpaceCharacter(pieces[k].Text[pieces[k].Length - 1]);
        if (pieces[k].Advance < halfSpace) return true;
    }
    return afterSpace;
}

// An angle no record can have (|Angle| <= 180 x 256): set as the previous record's angle after a record that
// cannot be part of a run, so the next record starts a new one.
constexpr int32_t NoRunAngle = INT32_MIN;

}  // namespace

CPDFEditText::CPDFEditText(TPDF& pdf) : PDF(pdf) {}

int32_t CPDFEditText::FindPattern(const std::u16string& searchString) {
    if (searchString.empty()) throw AppError("The search text cannot be an empty string!");
    const auto length = static_cast<int32_t>(searchString.size());
    if (length > SearchCap) {
        SearchText = std::make_unique<char16_t[]>(static_cast<size_t>(length) + 1);
        SearchCap = length;
    }
    std::copy(searchString.begin(), searchString.end(), SearchText.get());
    SearchText[length] = 0;
    // The characters that can begin a match: most of the text is passed over looking for one of them.
    const char16_t first = SearchText[0];
    const char16_t firstAlso = first == Space ? NoBreakSpace : first == HyphenMinus ? SoftHyphen : first;
    FirstUnits = {first, firstAlso};
    FirstUnit = {first, first};
    TwoFirstUnits = first != firstAlso;

    ActiveFont = 0;
    Matches.Clear();
    // Every search scans each template of its page once, also those an earlier search scanned.
    Templates.Clear();
    Unsearched.clear();

    if (!PDF.InitStack(Stack)) throw AppError("-1");
    NoteUnreadContent();
    TemplHandle = -1;
    ScanContent();
    ScanTemplates();
    return Matches.Count;
}

// The first content that was not read whole gives the reason (the library's own words where it has them).
void CPDFEditText::NoteUnreadContent() {
    if (PDF.IsContentReadWhole() || !Unsearched.empty()) return;
    Unsearched = PDF.LastErrorMessage();
    if (Unsearched.empty()) Unsearched = "a content could not be read whole";
}

void CPDFEditText::Restart() {
    SearchPos = 0;
    MatchPiece = -1;
    MatchChar = -1;
}

void CPDFEditText::Take(int32_t pieceIndex, int32_t charIndex) {
    if (SearchPos == 0) {
        MatchRecord = RecordNo;
        MatchPiece = pieceIndex;
        MatchChar = charIndex;
        MatchStyle = StyleOf(Stack);
        MatchSeveralStyles = false;
    } else if (!MatchSeveralStyles && !(StyleOf(Stack) == MatchStyle)) {
        MatchSeveralStyles = true;
    }
    ++SearchPos;
    if (SearchText[SearchPos] == 0) RecordMatch(MatchPiece, MatchChar);
}

// A gap (between records, or a piece's advance) that stands for one space.
void CPDFEditText::TakeGapSpace(int32_t pieceIndex) {
    if (SearchText[SearchPos] == Space) {
        Take(pieceIndex, -1);
    } else {
        Restart();
        if (SearchText[0] == Space) Take(pieceIndex, -1);
    }
}

void CPDFEditText::RunBreak() {
    Restart();
    AfterSpace = false;
    LastMatrix = CurMatrix;
    MatrixInvert(LastMatrix);
    NewRun = true;
}

void CPDFEditText::RecordMatch(int32_t pieceIndex, int32_t charIndex) {
    Matches.Add(TemplHandle, MatchRecord, RecordNo, pieceIndex, charIndex, NewRun, MatchSeveralStyles);
    MatchPiece = -1;
    MatchChar = -1;
    NewRun = false;
    SearchPos = 0;
}

void CPDFEditText::LocateRecord(Matrix& m, double& x, double& y) {
    x = 0.0;
    y = 0.0;
    m = MatrixMultiply(Stack.CTM, Stack.TextMatrix);
    TransformPoint(m, x, y);
    Angle = TextAngle(m);
}

void CPDFEditText::MeasureGap(const Matrix& first, const Matrix& cur, double x, double y, double& gap,
                              double& rise) const {
    ::MeasureGap(Angle, LastX, LastY, first, cur, x, y, gap, rise);
}

double CPDFEditText::NoteRecordEnd(const Matrix& m) {
    LastX = Stack.TextWidth;
    LastY = 0.0;
    TransformPoint(m, LastX, LastY);
    return MatrixScale(m) * Stack.SpaceWidth * 0.5;
}

void CPDFEditText::ScanContent() {
    LastX = 0.0;
    LastY = 0.0;
    RecordNo = 0;
    NewRun = true;
    AfterSpace = false;
    Restart();

    HaveMore = PDF.GetPageText(Stack);
    if (Stack.TextPresent == 0) return;
    double x = 0.0, y = 0.0;
    LocateRecord(LastMatrix, x, y);
    // A record without an inverse (zero scale) draws nothing a reader sees and cannot anchor a run: it is
    // neither matched nor matched across.
    const bool firstSingular = IsSingular(LastMatrix);
    if (!firstSingular) MatchPieces();
    double threshold = NoteRecordEnd(LastMatrix);
    if (!firstSingular) MatrixInvert(LastMatrix);
    RecordNo = 1;
    if (!HaveMore) return;
    int32_t previousAngle = firstSingular ? NoRunAngle : Angle;

    while (PDF.GetPageText(Stack)) {
        LocateRecord(CurMatrix, x, y);
        if (IsSingular(CurMatrix)) {
            Restart();
            AfterSpace = false;
            NewRun = true;
            previousAngle = NoRunAngle;
            ++RecordNo;
            continue;
        }
        if (Angle != previousAngle) {
            RunBreak();
        } else {
            double gap = 0.0, rise = 0.0;
            MeasureGap(LastMatrix, CurMatrix, x, y, gap, rise);
            if (rise > 2.0) {
                RunBreak();
            } else if (gap > threshold) {
                if (gap > 6.0 * threshold) {
                    RunBreak();
                } else if (!AfterSpace) {
                    TakeGapSpace(-1);
                    AfterSpace = true;
                }
            } else if (gap < -threshold) {
                RunBreak();
            }
        }
        MatchPieces();
        threshold = NoteRecordEnd(CurMatrix);
        previousAngle = Angle;
        ++RecordNo;
    }
}

void CPDFEditText::MatchPieces() {
    const float halfSpace = -Stack.SpaceWidth / 2.0f;
    // Outside a match, a gap matters only to a search text that begins with a space.
    const bool gapCanBegin = SearchText[0] == Space;
    bool afterSpace = AfterSpace;
    const TPDFPiece* pieces = Stack.Pieces;
    const int32_t pieceCount = Stack.PieceCount;
    for (int32_t k = 0; k < pieceCount; ++k) {
        int32_t from = 0;
        if (SearchPos == 0 && !gapCanBegin) {
            // Nothing passed over here is matched; what it leaves in afterSpace is set again by the unit
            // that begins the match, so it is worked out only when no such unit follows.
            const int32_t skipFrom = k;
            k = TwoFirstUnits ? SkipToFirstUnit(pieces, k, pieceCount, FirstUnits, from)
                              : SkipToFirstUnit(pieces, k, pieceCount, FirstUnit, from);
            if (k == pieceCount) {
                afterSpace = AfterSpaceBehind(pieces, skipFrom, pieceCount, halfSpace, afterSpace);
                break;
            }
        } else if (pieces[k].Advance < halfSpace && !afterSpace) {
            TakeGapSpace(k);
            afterSpace = true;
        }
        MatchUnits(k, from, afterSpace);
    }
    AfterSpace = afterSpace;
}

// Matches the characters of piece k from `from` on against the search text.
void CPDFEditText::MatchUnits(int32_t k, int32_t from, bool& afterSpace) {
    const TPDFPiece& piece = Stack.Pieces[k];
    const uint16_t* text = piece.Text;
    const int32_t length = piece.Length;
    int32_t i = from;
    while (i < length) {
        if (SearchPos == 0) {
            // Outside a match each character that cannot begin one restarts the search, which leaves it as
            // it is: only the last such character counts, for AfterSpace.
            i += FirstUnits.Find(text + i, length - i);
            if (i == length) {
                afterSpace = IsSpaceCharacter(text[length - 1]);
                return;
            }
            // text[i] is one of FirstUnits, which match the search text's first character.
            afterSpace = IsSpaceCharacter(text[i]);
            Take(k, i);
            ++i;
            continue;
        }
        const char16_t ch = text[i];
        afterSpace = IsSpaceCharacter(ch);
        const char16_t wanted = SearchText[SearchPos];
        if (ch == wanted || (ch == NoBreakSpace && wanted == Space) ||
            (ch == SoftHyphen && wanted == HyphenMinus)) {
            Take(k, i);
        } else {
            Restart();
        }
        ++i;
    }
}

void CPDFEditText::ScanTemplates() {
    TemplateWalk walk;
    walk.firstVisit = [this](int32_t handle) {
        if (Templates.Contains(handle)) return false;
        Templates.Add(handle);
        return true;
    };
    walk.read = [this](int32_t handle) {
        TemplHandle = handle;
        if (!PDF.InitStack(Stack)) throw AppError("-1");
        NoteUnreadContent();
        ScanContent();
    };
    walk.cannotOpen = [](int32_t) { throw AppError("-1"); };
    walk.tooDeep = [this] {
        if (Unsearched.empty())
            Unsearched = "templates nested deeper than " + std::to_string(MaxTemplateDepth) + " levels";
    };
    WalkTemplates(PDF, walk);
}
