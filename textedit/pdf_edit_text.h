// CPDFEditText: finds a string in the drawn text of the open page (and of the templates it uses) and rewrites
// every occurrence with new text, laid out in place with the font, size, colours and position of the text it
// replaces.
//
// The engine borrows one TPDF for its whole life and reaches the library only through it. The caller opens
// the page (EditPage) before FindPattern and ends it after ReplacePattern. Failures are raised as AppError:
// "The search text cannot be an empty string!", "Out of memory!" (a font cannot be described) and "-1" (a
// library call reported failure; the caller shows no text for it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdflib/dynapdf.h"
#include "textedit/line_fit.h"
#include "textedit/record_lists.h"
#include "textedit/template_walk.h"
#include "textedit/unit_scan.h"
#include "textedit/value_styles.h"

class CPDFEditText {
  public:
    explicit CPDFEditText(TPDF& pdf);
    virtual ~CPDFEditText() = default;
    CPDFEditText(const CPDFEditText&) = delete;
    CPDFEditText& operator=(const CPDFEditText&) = delete;

    // Counts the occurrences of searchString in the open page and its templates and stores one match record
    // for each in Matches: the page's own matches first, then each template's, depth first.
    int32_t FindPattern(const std::u16string& searchString);

    // Rewrites every match of the preceding FindPattern with newText (which may be empty). Call it right
    // after a FindPattern that returned more than 0, with the same page open.
    void ReplacePattern(const std::u16string& newText);

    // Templates nested deeper than this below the page are not entered (hostile or broken documents).
    static constexpr int32_t MaxTemplateDepth = kMaxTemplateDepth;

    // With FitLongValues set, ReplacePattern first measures each rewritten line without changing anything;
    // a line that would pass its room (LineRoom) has its new values condensed and made smaller
    // (FitIntoRoom), the same factors for every new value on it. Off, the replacement is exactly the
    // plain one, call for call.
    bool FitLongValues = false;

    // A line whose new values were fitted by the last ReplacePattern.
    struct FittedLine {
        FitFactors Factors;
        double Overrun = 0.0;  // how far it still passes its room after the fit (0: it ends inside)
    };
    std::vector<FittedLine> FittedLines;
    // The parts the last ReplacePattern drew its new text in where the text it replaced was drawn in several
    // styles (a red word inside a black sentence), each part once; empty when every value was one write.
    std::vector<std::u16string> StyledParts;
    // Whether the last FindPattern searched all the text of the page and its templates. When a content
    // could not be read whole, or templates nest deeper than MaxTemplateDepth, its matches are only those
    // of the part it saw: replacing them could draw the new text over text of the unseen part.
    bool SearchedWhole() const { return Unsearched.empty(); }
    // Why the last FindPattern did not search everything; empty when it did.
    const std::string& UnsearchedReason() const { return Unsearched; }

  private:
    // Search (pdf_edit_text.cpp).
    void ScanContent();
    void MatchPieces();
    void MatchUnits(int32_t k, int32_t from, bool& afterSpace);
    void ScanTemplates();
    void NoteUnreadContent();
    void Restart();
    void Take(int32_t pieceIndex, int32_t charIndex);
    void TakeGapSpace(int32_t pieceIndex);
    void RunBreak();
    void RecordMatch(int32_t pieceIndex, int32_t charIndex);
    void LocateRecord(Matrix& m, double& x, double& y);
    // Sets LastX, LastY to the end of the record in the stack, drawn with m, and returns the gap that
    // counts as a space behind it (half a space width in page units).
    double NoteRecordEnd(const Matrix& m);
    void MeasureGap(const Matrix& first, const Matrix& cur, double x, double y, double& gap,
                    double& rise) const;

    // Replacement (pdf_edit_text_replace.cpp).
    int32_t RewriteLine(int32_t index);
    int32_t RewriteMatch(int32_t index, const TextMatch& match);
    int32_t WriteMatchPiece(Matrix& m, int32_t index, int32_t lastIndex, const TPDFPiece& piece);
    int32_t ContinueMatch(int32_t next, const TextMatch& last);
    void WritePieceRest(Matrix& m, const TPDFPiece& piece, int32_t from);
    void WriteSkippingOwed(Matrix& m, const TPDFPiece& piece, int32_t from, int32_t to);
    void WriteOwedPieces(Matrix& m, int32_t firstPiece, int32_t endPiece);
    int32_t SkipMatched(const uint16_t* text, int32_t count);
    void ApplyAdvance(Matrix& m, float halfSpace, const TPDFPiece& piece);
    void ApplyAdvanceWrap(Matrix& m, float halfSpace, const TPDFPiece& piece);
    bool AdvanceBelongsToMatch(const TPDFPiece& piece) const;
    void ApplyGap(Matrix& m, double gap, double threshold);
    void ConsumeGapSpace(double x, double y, double threshold);
    void AdvanceMatrix(Matrix& m, double width);
    bool MatchOwesCharacters() const;
    double PieceOffset(const TextMatch& match) const;
    void AdvanceToMatchText(Matrix& m, const TextMatch& match);
    const TPDFPiece& PieceOf(const TextMatch& match) const;
    Matrix EndMatrix();
    bool ReadRecord();
    void RemoveRecordText();

    // What a pass that reads a content ahead (the fit's measuring, the collection of styles) changes, so
    // that the replacement can start the content again as it was.
    struct ReplaceCursor {
        Matrix Out{}, Cur{}, Last{}, Shift{};
        double LastX = 0.0, LastY = 0.0;
        int32_t Angle = 0, RecordNo = 0, SearchPos = 0, CurrentLine = -1;
        bool HaveMore = false;
    };
    ReplaceCursor SaveCursor() const;
    // Restores cursor and makes the content deliver its records again from the first.
    void RestartContent(const ReplaceCursor& cursor);

    // Values over text of several styles (pdf_edit_text_styles.cpp).
    void PlanValueStyles(int32_t firstMatch);
    void BeginMatchText(int32_t index, int32_t searchPos);
    // SearchPos moves past a character of the search text that a character of the record matched, or
    // that a gap stood for (a space).
    void ConsumeSearchCharacter() {
        if (CollectingStyles) NoteConsumedStyle(false);
        ++SearchPos;
    }
    void ConsumeGapCharacter() {
        if (CollectingStyles) NoteConsumedStyle(true);
        ++SearchPos;
    }
    void NoteConsumedStyle(bool gap);
    void FinishCollectedMatch();
    void WriteValue(Matrix& m, int32_t matchIndex, const FitFactors* fit);

    // The fit of long values (pdf_edit_text_fit.cpp).
    void PlanLineFits(int32_t firstMatch);
    void NoteSpan(bool delivered);
    void NoteWrite(const Matrix& end);
    void WriteNewText(Matrix& m, int32_t matchIndex);

    // Writing (pdf_edit_text_write.cpp).
    void WriteText(Matrix& m, const uint16_t* text, int32_t count, const FitFactors* fit = nullptr);
    double MeasureText(const uint16_t* text, int32_t count);
    void SelectFont();

    int32_t Angle = 0;
    int32_t TemplHandle = 0;
    int32_t MatchRecord = -1;
    // The style of the first character of the match being read, and whether a later one differs from it.
    TextStyle MatchStyle{};
    bool MatchSeveralStyles = false;
    bool HaveMore = false;
    int32_t MatchPiece = 0;
    int32_t ActiveFont = 0;
    double LastX = 0.0;
    double LastY = 0.0;
    Matrix LastMatrix{};
    Matrix CurMatrix{};
    Matrix OutMatrix{};
    Matrix Shift{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    bool NewRun = true;
    // True while the text just read ends with a space (a space or no-break space character, or a gap
    // taken as one): a gap right behind it is the same word break, not a second space.
    bool AfterSpace = false;
    TPDF& PDF;
    int32_t RecordNo = 0;

  public:
    // The match records of the last FindPattern (the command line reads Count and Get).
    CRecordList Matches;

  private:
    int32_t SearchPos = 0;                   // index of the next search character in SearchText
    std::unique_ptr<char16_t[]> SearchText;  // zero-terminated copy of the search string
    int32_t SearchCap = 0;                   // capacity of SearchText, the terminator not counted
    // The units that can begin a match: the search text's first one and the one that stands for it (a
    // no-break space for a space, a soft hyphen for a hyphen-minus), or the first alone where none does.
    unitscan::UnitFinder<true> FirstUnits{0, 0};
    unitscan::UnitFinder<false> FirstUnit{0, 0};
    bool TwoFirstUnits = false;
    TPDFStack Stack{};
    int32_t MatchChar = 0;
    CIntList Templates;
    std::string Unsearched;  // see UnsearchedReason

    // Replacement text of the running ReplacePattern.
    const uint16_t* NewText = nullptr;
    int32_t NewLength = 0;

    // The fit: while Measuring, the replacement reads and measures but removes and draws nothing, noting
    // every record of the content (Spans) and what each rewritten line (a chain of matches on one run)
    // would draw; the drawing pass then applies LineFits. CurrentLine counts the lines of the content.
    struct RewrittenLine {
        bool HasFrame = false;
        LineFrame Frame;                // where its first new value starts
        double NewWidth = 0.0;          // the width of all its new values, in content units
        double EndX = 0.0, EndY = 0.0;  // where its last write ends
    };
    bool Measuring = false;
    std::vector<TextSpan> Spans;
    int32_t LastSpan = -1;  // the span of the record read last; -1: it has none
    std::vector<RewrittenLine> Lines;
    std::vector<FitFactors> LineFits;
    int32_t CurrentLine = -1;

    // The styles of values: before the matches of a content are rewritten, a pass that removes and draws
    // nothing walks them as the rewrite does, noting which record's style drew each matched character
    // (CollectingStyles). A match whose characters were drawn in more than one style keeps them in
    // ValueStyles (by match index, one per code unit of the search text); its new value is written in runs
    // of those styles (StyleRunsFor). Every other value is one write, as before.
    bool CollectingStyles = false;
    std::unordered_map<int32_t, std::vector<TextStyle>> ValueStyles;
    int32_t CollectedMatch = -1;  // the match whose characters are being noted; -1: none
    std::vector<std::optional<TextStyle>> CollectedStyles;
};
