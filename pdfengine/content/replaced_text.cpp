#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include "pdfengine/content/replaced_text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_rules.h"
#include "pdfengine/content/graphics_state.h"

namespace pdfengine {

namespace {

// Characters further apart than this from a line's baseline belong to another line (page units).
constexpr double kSameBaseline = 0.5;
// Kept text that moved less than this (in ems) stays where it was, and so does what lies under it.
constexpr double kMovedKeptText = 0.05;
// Lines longer than this are not aligned (the alignment takes their product in steps).
constexpr std::size_t kMaxAlignment = 4'000'000;

bool IsHorizontal(const Matrix& m) {
    return m.a > 0 && m.d > 0 && std::fabs(m.b) <= 1e-6 * m.a && std::fabs(m.c) <= 1e-6 * m.d;
}

struct OldUnit {
    char16_t c;
    double x0, x1;
};

struct NewPiece {
    std::u16string_view text;
    double x0, x1;
};

struct Line {
    double baseline = 0;
    double fontSize = 0;
    std::vector<OldUnit> old;
    std::vector<NewPiece> written;
};

Line* LineAt(std::vector<Line>& lines, double baseline) {
    for (Line& line : lines) {
        if (std::fabs(line.baseline - baseline) <= kSameBaseline) return &line;
    }
    return nullptr;
}

// The written pieces that repeat removed characters, as many characters as possible, in order: for each
// written piece the index of the removed character it starts at, or -1 for a piece that is new.
std::vector<long> Align(const std::vector<OldUnit>& old, const std::vector<NewPiece>& written) {
    const std::size_t n = old.size(), m = written.size();
    std::vector<long> at(m, -1);
    if ((n + 1) * (m + 1) > kMaxAlignment) return at;
    auto matches = [&](std::size_t i, std::size_t j) {
        const std::u16string_view text = written[j].text;
        if (text.empty() || i + text.size() > n) return false;
        for (std::size_t k = 0; k < text.size(); ++k)
            if (old[i + k].c != text[k]) return false;
        return true;
    };
    // best[i][j]: characters matched in old[i...] and written[j...].
    std::vector<std::size_t> best((n + 1) * (m + 1), 0);
    auto cell = [&](std::size_t i, std::size_t j) -> std::size_t& { return best[i * (m + 1) + j]; };
    for (std::size_t i = n + 1; i-- > 0;) {
        for (std::size_t j = m + 1; j-- > 0;) {
            std::size_t value = 0;
            if (i < n) value = std::max(value, cell(i + 1, j));
            if (j < m) value = std::max(value, cell(i, j + 1));
            if (i < n && j < m && matches(i, j))
                value = std::max(value, written[j].text.size() + cell(i + written[j].text.size(), j + 1));
            cell(i, j) = value;
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (matches(i, j) && cell(i, j) == written[j].text.size() + cell(i + written[j].text.size(), j + 1)) {
            at[j] = static_cast<long>(i);
            i += written[j].text.size();
            ++j;
        } else if (cell(i, j) == cell(i + 1, j)) {
            ++i;
        } else {
            ++j;
        }
    }
    return at;
}

// The replacements of one line from its alignment: the removed characters and written pieces between two
// kept pieces (or the line's ends).
std::vector<ReplacedSpan> Spans(const Line& line) {
    const std::vector<long> at = Align(line.old, line.written);
    std::vector<ReplacedSpan> spans;
    std::size_t nextOld = 0;        // first removed character not yet accounted for
    std::size_t firstNew = 0;       // first written piece since the last kept one
    std::optional<double> keptEnd;  // where the last kept piece ends, old and new
    std::optional<double> keptOldEnd;
    auto close = [&](std::size_t oldEnd, std::size_t newEnd, std::optional<double> nextKeptStart) {
        if (oldEnd <= nextOld) return;  // nothing removed here: an insertion (a space a gap stood for)
        ReplacedSpan span;
        span.oldStart = line.old[nextOld].x0;
        span.oldEnd = line.old[oldEnd - 1].x1;
        if (newEnd > firstNew) {
            span.newStart = line.written[firstNew].x0;
            span.newEnd = line.written[newEnd - 1].x1;
        } else {
            // Removed without a replacement: where the text behind it now starts.
            const double at = keptEnd && keptOldEnd ? *keptEnd + (span.oldStart - *keptOldEnd)
                              : nextKeptStart       ? *nextKeptStart
                                                    : span.oldStart;
            span.newStart = span.newEnd = at;
        }
        spans.push_back(span);
    };
    for (std::size_t j = 0; j < at.size(); ++j) {
        if (at[j] < 0) continue;
        const auto i = static_cast<std::size_t>(at[j]);
        close(i, j, line.written[j].x0);
        nextOld = i + line.written[j].text.size();
        firstNew = j + 1;
        keptEnd = line.written[j].x1;
        keptOldEnd = line.old[nextOld - 1].x1;
    }
    close(line.old.size(), line.written.size(), std::nullopt);
    return spans;
}

// Rules are followed in contents that keep x as it is and may flip y (browsers draw with y downwards).
bool IsAxisAligned(const Matrix& m) {
    return m.a > 0 && m.d != 0 && m.b == 0 && m.c == 0;
}

// A followed rule's extent on the page.
struct Extent {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

std::optional<Extent> RuleExtent(const Rule& rule) {
    if (!IsAxisAligned(rule.ctm)) return std::nullopt;
    const Matrix& c = rule.ctm;
    return Extent{c.a * std::min(rule.ux0, rule.ux1) + c.x, c.a * std::max(rule.ux0, rule.ux1) + c.x,
                  std::min(c.d * rule.uy0, c.d * rule.uy1) + c.y,
                  std::max(c.d * rule.uy0, c.d * rule.uy1) + c.y};
}

// The rectangle of a link annotation, nullopt for other annotations and a rectangle that is not four
// numbers.
std::optional<Extent> LinkExtent(QPDFObjectHandle annot) {
    if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Link")) return std::nullopt;
    QPDFObjectHandle rect = annot.getKey("/Rect");
    if (!rect.isArray() || rect.getArrayNItems() != 4) return std::nullopt;
    double v[4];
    for (int k = 0; k < 4; ++k) {
        QPDFObjectHandle item = rect.getArrayItem(k);
        if (!item.isNumber()) return std::nullopt;
        v[k] = item.getNumericValue();
    }
    return Extent{std::min(v[0], v[2]), std::max(v[0], v[2]), std::min(v[1], v[3]), std::max(v[1], v[3])};
}

// A rule thin and right under a line's baseline (size: the line's font size on the page).
bool RuleUnderBaseline(const Extent& rule, double baseline, double size) {
    return !(rule.y1 - rule.y0 > 0.2 * size || rule.y1 > baseline + 0.1 * size ||
             rule.y0 < baseline - 0.5 * size);
}

// A link over a line's baseline, no higher than a few lines.
bool LinkOverBaseline(const Extent& link, double baseline, double size) {
    return !(baseline < link.y0 || baseline > link.y1 || link.y1 - link.y0 > 3 * size);
}

}  // namespace

std::optional<double> ReplacedLine::Follow(double x) const {
    const double tolerance = Tolerance();
    const ReplacedSpan* nearest = nullptr;
    double distance = tolerance;
    bool atStart = false;
    for (const ReplacedSpan& span : spans) {
        if (std::fabs(x - span.oldStart) <= distance) {
            nearest = &span;
            distance = std::fabs(x - span.oldStart);
            atStart = true;
        }
        if (std::fabs(x - span.oldEnd) <= distance) {
            nearest = &span;
            distance = std::fabs(x - span.oldEnd);
            atStart = false;
        }
    }
    if (nearest)
        return atStart ? nearest->newStart + (x - nearest->oldStart)
                       : nearest->newEnd + (x - nearest->oldEnd);
    double moved = 0;
    for (const ReplacedSpan& span : spans) {
        if (span.oldEnd <= x) {
            moved = span.newEnd - span.oldEnd;
        } else if (span.oldStart < x) {
            return std::nullopt;  // inside a replaced text
        }
    }
    return x + moved;
}

bool ReplacedLine::Covers(double x0, double x1) const {
    const double tolerance = Tolerance();
    return std::any_of(spans.begin(), spans.end(), [&](const ReplacedSpan& span) {
        return x0 <= span.oldStart + tolerance && x1 >= span.oldEnd - tolerance;
    });
}

std::optional<std::pair<double, double>> ReplacedLine::Moved(double first, double second) const {
    const double x0 = std::min(first, second), x1 = std::max(first, second);
    const bool covers = Covers(x0, x1);
    if (!covers && (x0 < lineStart - Tolerance() || x1 > lineEnd + Tolerance())) return std::nullopt;
    const std::optional<double> newFirst = Follow(first);
    const std::optional<double> newSecond = Follow(second);
    if (!newFirst || !newSecond) return std::nullopt;
    const double moved = std::max(std::fabs(*newFirst - first), std::fabs(*newSecond - second));
    if (!covers && moved <= kMovedKeptText * fontSize) return std::nullopt;
    return std::pair{*newFirst, *newSecond};
}

RemovedText RemovedTextOf(const std::string& data, const InterpretedContent& content,
                          const TextRecord& record, int cut) {
    RecordText text = ReadRecordText(data, content, record);
    return RemovedText{record.stack,
                       record.stack.FontSize,
                       std::move(text.texts),
                       std::move(text.pieceAdvance),
                       std::move(text.pieceWidth),
                       std::move(text.unitExtents),
                       cut};
}

std::optional<Baseline> BaselineOf(const TPDFStack& stack) {
    const Matrix m = Concat(stack.TextMatrix, stack.CTM);
    if (!IsHorizontal(m)) return std::nullopt;
    return Baseline{m.y, stack.FontSize * m.d};
}

bool AnythingToFollow(const std::vector<Baseline>& baselines, const std::vector<Rule>& rules,
                      QPDFObjectHandle page) {
    // A line lies at the baseline of one of its records, in that record's size: a rule or link that no
    // removed record's baseline could have is followed on no line.
    for (const Rule& rule : rules) {
        const std::optional<Extent> extent = RuleExtent(rule);
        if (!extent) continue;
        for (const Baseline& at : baselines)
            if (RuleUnderBaseline(*extent, at.y, at.size)) return true;
    }
    if (!page.isDictionary()) return false;
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return false;
    for (int i = 0; i < annots.getArrayNItems(); ++i) {
        const std::optional<Extent> extent = LinkExtent(annots.getArrayItem(i));
        if (!extent) continue;
        for (const Baseline& at : baselines)
            if (LinkOverBaseline(*extent, at.y, at.size)) return true;
    }
    return false;
}

std::vector<ReplacedLine> FindReplacedLines(const std::vector<RemovedText>& removed,
                                            const std::vector<WrittenSpan>& written) {
    std::vector<Line> lines;
    for (const RemovedText& item : removed) {
        const RemovedText& record = item;
        const std::optional<Baseline> baseline = BaselineOf(record.stack);
        if (!baseline || record.unitExtents.size() != record.texts.size()) continue;
        const Matrix m = Concat(record.stack.TextMatrix, record.stack.CTM);
        Line* line = LineAt(lines, baseline->y);
        if (line == nullptr) {
            lines.push_back(Line{baseline->y, record.fontSize * m.d, {}, {}});
            line = &lines.back();
        }
        double offset = 0;  // where piece p's text starts, from the record's origin
        for (std::size_t p = 0; p < record.texts.size(); ++p) {
            offset -= record.pieceAdvance[p];
            if (static_cast<int>(p) >= item.cut) {
                const std::u16string& text = record.texts[p];
                for (std::size_t u = 0; u < text.size() && u < record.unitExtents[p].size(); ++u) {
                    const auto [start, end] = record.unitExtents[p][u];
                    line->old.push_back({text[u], m.a * (offset + start) + m.x, m.a * (offset + end) + m.x});
                }
            }
            offset += record.pieceWidth[p];
        }
    }
    for (const WrittenSpan& span : written) {
        if (!IsHorizontal(span.m)) continue;
        if (Line* line = LineAt(lines, span.m.y))
            line->written.push_back({span.text, span.m.x, span.m.a * span.width + span.m.x});
    }

    std::vector<ReplacedLine> out;
    for (const Line& line : lines) {
        if (line.old.empty() || line.written.empty()) continue;
        ReplacedLine replaced;
        replaced.baseline = line.baseline;
        replaced.fontSize = line.fontSize;
        replaced.lineStart = line.old.front().x0;
        replaced.lineEnd = line.old.front().x1;
        for (const OldUnit& unit : line.old) {
            replaced.lineStart = std::min(replaced.lineStart, unit.x0);
            replaced.lineEnd = std::max(replaced.lineEnd, unit.x1);
        }
        replaced.spans = Spans(line);
        if (!replaced.spans.empty()) out.push_back(std::move(replaced));
    }
    return out;
}

std::vector<Splice> FollowRules(const std::string& content, const std::vector<ReplacedLine>& lines) {
    if (lines.empty()) return {};
    RuleFinder finder;
    ParseContentOperators(content, finder);
    return FollowRules(finder.rules, lines);
}

std::vector<Splice> FollowRules(const std::vector<Rule>& rules, const std::vector<ReplacedLine>& lines) {
    std::vector<Splice> splices;
    if (lines.empty()) return splices;
    for (const Rule& rule : rules) {
        const std::optional<Extent> extent = RuleExtent(rule);
        if (!extent) continue;
        const Matrix& c = rule.ctm;
        const double x0 = extent->x0, x1 = extent->x1;
        for (const ReplacedLine& line : lines) {
            const double tolerance = line.Tolerance();
            // Thin, right under the baseline, no wider than the line, under a replaced text or under kept
            // text that moved.
            if (!RuleUnderBaseline(*extent, line.baseline, line.fontSize)) continue;
            if (x0 < line.lineStart - tolerance || x1 > line.lineEnd + tolerance) continue;
            const bool covers = line.Covers(x0, x1);
            const auto moved = line.Moved(c.a * rule.ux0 + c.x, c.a * rule.ux1 + c.x);
            if (!moved) {
                if (covers) break;
                continue;
            }
            const auto [first, second] = *moved;
            const double newFirst = (first - c.x) / c.a;
            const double newSecond = (second - c.x) / c.a;
            if (!std::isfinite(newFirst) || !std::isfinite(newSecond)) break;  // no number could say where
            if (std::fabs(newFirst - rule.ux0) > 1e-6)
                splices.push_back(
                    {rule.firstOffset, rule.firstOffset + rule.firstLength, FormatNumber(newFirst, 4)});
            // A rectangle's second operand is its width.
            const double secondValue = rule.rectangle ? newSecond - newFirst : newSecond;
            const double oldSecondValue = rule.rectangle ? rule.ux1 - rule.ux0 : rule.ux1;
            if (std::fabs(secondValue - oldSecondValue) > 1e-6)
                splices.push_back(
                    {rule.secondOffset, rule.secondOffset + rule.secondLength, FormatNumber(secondValue, 4)});
            break;
        }
    }
    return splices;
}

void FollowLinks(QPDFObjectHandle page, const std::vector<ReplacedLine>& lines) {
    if (lines.empty() || !page.isDictionary()) return;
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return;
    for (int i = 0; i < annots.getArrayNItems(); ++i) {
        QPDFObjectHandle annot = annots.getArrayItem(i);
        const std::optional<Extent> extent = LinkExtent(annot);
        if (!extent) continue;
        const double x0 = extent->x0, x1 = extent->x1;
        const double y0 = extent->y0, y1 = extent->y1;
        for (const ReplacedLine& line : lines) {
            if (!LinkOverBaseline(*extent, line.baseline, line.fontSize)) continue;
            const bool covers = line.Covers(x0, x1);
            const auto moved = line.Moved(x0, x1);
            if (!moved) {
                if (covers) break;
                continue;
            }
            const auto [nx0, nx1] = *moved;
            if (std::fabs(nx0 - x0) < 1e-6 && std::fabs(nx1 - x1) < 1e-6) break;
            annot.replaceKey("/Rect",
                             QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                 QPDFObjectHandle::newReal(nx0, 4), QPDFObjectHandle::newReal(y0, 4),
                                 QPDFObjectHandle::newReal(nx1, 4), QPDFObjectHandle::newReal(y1, 4)}));
            QPDFObjectHandle quads = annot.getKey("/QuadPoints");
            if (quads.isArray()) {
                std::vector<QPDFObjectHandle> moved;
                for (int k = 0; k < quads.getArrayNItems(); ++k) {
                    QPDFObjectHandle item = quads.getArrayItem(k);
                    std::optional<double> x;
                    if (k % 2 == 0 && item.isNumber()) x = line.Follow(item.getNumericValue());
                    moved.push_back(x ? QPDFObjectHandle::newReal(*x, 4) : item);
                }
                annot.replaceKey("/QuadPoints", QPDFObjectHandle::newArray(moved));
            }
            break;
        }
    }
}

}  // namespace pdfengine
