// The thin rules of a content (one rectangle filled, or one straight segment stroked) with the bytes of the
// operands that hold their x coordinates: what underlines a text may be, for the page around replaced words
// to follow them (replaced_text).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/graphics_state.h"

namespace pdfengine {

// One rule as painted, in user space, with the matrix that was current at the painting operator.
// For the content "10 700 50 0.5 re f", ux0 is 10, ux1 60, uy0 700 and uy1 700.5, with firstOffset
// 0, secondOffset 7 and both lengths 2. A segment keeps its drawing direction, so its ux0 may be
// greater than ux1.
struct Rule {
    Matrix ctm{};
    bool rectangle = false;
    double ux0 = 0, ux1 = 0, uy0 = 0, uy1 = 0;  // user space; for a rectangle ux1 = x + width
    // The operands to rewrite: a rectangle's x and width, a segment's x of m and x of l.
    std::size_t firstOffset = 0, firstLength = 0, secondOffset = 0, secondLength = 0;
};

// Finds the rules of the operators it is given (in content order).
class RuleFinder : public ContentOperatorSink {
  public:
    std::vector<Rule> rules;

    // Construction operators collect in path_; a painting operator judges the path as a whole and
    // then empties it. A path of more than one rectangle or one segment therefore gives no rule,
    // even if one of its parts alone would.
    void Operator(const ContentOperator& op) override {
        switch (CodeOf(op.name)) {
            case PathCode::Save:
                saved_.push_back(ctm_);
                break;
            case PathCode::Restore:
                // A Q without a matching q leaves the matrix alone; calling back() on the empty
                // vector would be undefined.
                if (!saved_.empty()) {
                    ctm_ = saved_.back();
                    saved_.pop_back();
                }
                break;
            case PathCode::Concat: {
                double v[6];
                if (Numbers(op, 6, v)) ctm_ = Concat(Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}, ctm_);
                break;
            }
            case PathCode::Rectangle:
                Keep(Element{'r'}, op, 4);
                break;
            case PathCode::MoveTo:
            case PathCode::LineTo:
                Keep(Element{op.name[0]}, op, 2);
                break;
            case PathCode::OtherSegment:
                // This placeholder fits neither shape but counts in path_.size(), so a curve or a
                // closed subpath keeps the path from being taken for a rule.
                path_.push_back({'x'});
                break;
            case PathCode::Fill:
                if (path_.size() == 1 && path_[0].kind == 'r' && path_[0].valid) {
                    const Element& r = path_[0];
                    Rule rule;
                    rule.ctm = ctm_;
                    rule.rectangle = true;
                    rule.ux0 = r.v[0];
                    rule.ux1 = r.v[0] + r.v[2];
                    // A negative height extends the rectangle downwards: y 100 with height -2
                    // gives uy0 98 and uy1 100.
                    rule.uy0 = std::min(r.v[1], r.v[1] + r.v[3]);
                    rule.uy1 = std::max(r.v[1], r.v[1] + r.v[3]);
                    rule.firstOffset = r.offsets[0];
                    rule.firstLength = r.lengths[0];
                    rule.secondOffset = r.offsets[2];
                    rule.secondLength = r.lengths[2];
                    // Zero and negative widths are dropped, so a kept rectangle never has ux1 left
                    // of ux0.
                    if (r.v[2] > 0) rules.push_back(rule);
                }
                path_.clear();
                break;
            case PathCode::Stroke:
                // The segment must be level in user space, its two y values exactly equal, though
                // ctm may still turn it on the page. One m followed by one l is the only sequence
                // accepted.
                if (path_.size() == 2 && path_[0].kind == 'm' && path_[1].kind == 'l' && path_[0].valid &&
                    path_[1].valid && path_[0].v[1] == path_[1].v[1]) {
                    Rule rule;
                    rule.ctm = ctm_;
                    rule.ux0 = path_[0].v[0];
                    rule.ux1 = path_[1].v[0];
                    rule.uy0 = rule.uy1 = path_[0].v[1];
                    rule.firstOffset = path_[0].offsets[0];
                    rule.firstLength = path_[0].lengths[0];
                    rule.secondOffset = path_[1].offsets[0];
                    rule.secondLength = path_[1].lengths[0];
                    rules.push_back(rule);
                }
                path_.clear();
                break;
            case PathCode::OtherPaint:
                path_.clear();
                break;
            case PathCode::None:
                break;
        }
    }

  private:
    // What an operator does to the rules, told from its letters (it runs for every operator).
    enum class PathCode {
        None,
        Save,
        Restore,
        Concat,
        Rectangle,
        MoveTo,
        LineTo,
        OtherSegment,
        Fill,
        Stroke,
        OtherPaint
    };
    // The length is tested first, so longer operator names leave without a string comparison. The
    // letters b, B and s paint too but count as OtherPaint: they end the path and yield no rule.
    static PathCode CodeOf(std::string_view name) {
        if (name.size() == 1) {
            switch (name[0]) {
                case 'q':
                    return PathCode::Save;
                case 'Q':
                    return PathCode::Restore;
                case 'm':
                    return PathCode::MoveTo;
                case 'l':
                    return PathCode::LineTo;
                case 'c':
                case 'v':
                case 'y':
                case 'h':
                    return PathCode::OtherSegment;
                case 'f':
                case 'F':
                    return PathCode::Fill;
                case 'S':
                    return PathCode::Stroke;
                case 's':
                case 'b':
                case 'B':
                case 'n':
                    return PathCode::OtherPaint;
                default:
                    return PathCode::None;
            }
        }
        if (name.size() != 2) return PathCode::None;
        if (name == "cm") return PathCode::Concat;
        if (name == "re") return PathCode::Rectangle;
        if (name == "f*") return PathCode::Fill;
        if (name == "b*" || name == "B*") return PathCode::OtherPaint;
        return PathCode::None;
    }

    // A path operator's numbers and their byte ranges, copied because the reader reuses its
    // operands for the next operator. When operands are missing or not numbers, valid stays false,
    // but the element still takes its place in path_.
    struct Element {
        char kind;
        double v[4] = {0, 0, 0, 0};
        bool valid = false;
        std::size_t offsets[4] = {0, 0, 0, 0};
        std::size_t lengths[4] = {0, 0, 0, 0};
    };

    // Reads the last n operands, those nearest the operator, so surplus ones before them are
    // ignored. When it returns false, out may be partly filled.
    static bool Numbers(const ContentOperator& op, std::size_t n, double* out) {
        if (op.operands.size() < n) return false;
        const ContentOperand* first = &op.operands[op.operands.size() - n];
        for (std::size_t i = 0; i < n; ++i) {
            if (first[i].kind != ContentOperand::Kind::Number) return false;
            out[i] = first[i].number;
        }
        return true;
    }

    void Keep(Element element, const ContentOperator& op, std::size_t n) {
        element.valid = Numbers(op, n, element.v);
        if (element.valid) {
            const ContentOperand* first = &op.operands[op.operands.size() - n];
            for (std::size_t i = 0; i < n; ++i) {
                element.offsets[i] = first[i].offset;
                element.lengths[i] = first[i].length;
            }
        }
        path_.push_back(element);
    }

    Matrix ctm_ = kIdentity;
    std::vector<Matrix> saved_;
    std::vector<Element> path_;
};

}  // namespace pdfengine
