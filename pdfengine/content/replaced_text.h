// The page around replaced words follows them. When a flush stores removed text and the text written in its
// place, the removed characters and the written ones of each line are aligned: the written pieces that
// repeat removed characters are the kept text, the rest are replacements. A thin rule drawn right under a
// replaced text (an underline: one filled rectangle or one stroked segment) and a link annotation over it
// are stretched or shortened to the new extent; one right under (or over) kept text that a replacement
// earlier on its line moved is moved with it. Nothing else is touched, and a line written as it was
// (identity values) changes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_splice.h"

namespace pdfengine {

// Text written into a content: at m (content space), width in m's own x units.
struct WrittenSpan {
    Matrix m{};
    std::u16string text;
    double width = 0;
};

// A record whose pieces from cut on were removed: its state, and its pieces with the extent of each code
// unit's glyph (RecordText).
struct RemovedText {
    TPDFStack stack{};
    double fontSize = 0;
    std::vector<std::u16string> texts;
    std::vector<double> pieceAdvance;
    std::vector<double> pieceWidth;
    std::vector<std::vector<std::pair<double, double>>> unitExtents;
    int cut = 0;
};

// One replacement on a horizontal line, in content space.
struct ReplacedSpan {
    double oldStart = 0, oldEnd = 0;  // the removed characters that were not written again
    double newStart = 0, newEnd = 0;  // what was written in their place
};

struct ReplacedLine {
    double baseline = 0;
    double fontSize = 0;                // the removed text's size on the page
    double lineStart = 0, lineEnd = 0;  // the extent of the line's removed text
    std::vector<ReplacedSpan> spans;    // left to right

    // Where x (a place on the old line) lies now: next to a replacement's old start or end, that end's new
    // place; in kept text, moved as the replacement before it moved the rest of the line; inside a
    // replaced text, nowhere.
    std::optional<double> Follow(double x) const;
    // True when [x0, x1] covers the old extent of at least one replacement.
    bool Covers(double x0, double x1) const;
    // Where something drawn from first to second along the line (an underline, a link) lies now: when it
    // covers a replaced text, the new extent; when it lies within the line under kept text that moved by
    // more than a small tolerance, moved as that text moved; otherwise (it stays) nothing.
    std::optional<std::pair<double, double>> Moved(double first, double second) const;
    double Tolerance() const { return 0.25 * fontSize; }
};

// A record of content (read from data) whose pieces from cut on are removed.
RemovedText RemovedTextOf(const std::string& data, const InterpretedContent& content,
                          const TextRecord& record, int cut);

// The baseline on the page (y) of text shown in state stack and its font size there, as a line of
// FindReplacedLines would have them; nullopt for text that is not horizontal (no line holds it).
struct Baseline {
    double y = 0;
    double size = 0;
};
std::optional<Baseline> BaselineOf(const TPDFStack& stack);

// False when no rule of rules and no link annotation of page (not a dictionary: none) lies where FollowRules
// or FollowLinks would look at it for a line at one of baselines: the lines of text removed there need not
// be found then (nor that text read again).
bool AnythingToFollow(const std::vector<Baseline>& baselines, const std::vector<Rule>& rules,
                      QPDFObjectHandle page);

// The lines of horizontal text on which removed characters were replaced by different ones.
std::vector<ReplacedLine> FindReplacedLines(const std::vector<RemovedText>& removed,
                                            const std::vector<WrittenSpan>& written);

// Splices that stretch the thin rules of content (underlines right under a replaced text) to the new
// extent. content is the whole content as the records' offsets count it.
std::vector<Splice> FollowRules(const std::string& content, const std::vector<ReplacedLine>& lines);
// The same with the content's rules already found (InterpretedContent::rules).
std::vector<Splice> FollowRules(const std::vector<Rule>& rules, const std::vector<ReplacedLine>& lines);

// Link annotations of page whose rectangle holds a replaced line's baseline and covers a replaced text or
// lies over kept text the line's rewrite moved: their /Rect (and /QuadPoints) follow the new extent.
void FollowLinks(QPDFObjectHandle page, const std::vector<ReplacedLine>& lines);

}  // namespace pdfengine
