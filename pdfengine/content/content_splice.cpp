#include "pdfengine/content/content_splice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

namespace {

// What a removed ' or " keeps of its effect: the line move, and for " the spacing it sets.
std::string LineMoveOf(const TextRecord& record, const RecordOperands& operands) {
    switch (record.op) {
        case ShowOperator::Quote:
            return "T* ";
        case ShowOperator::DoubleQuote:
            return operands.wordSpacingOperand + " Tw " + operands.charSpacingOperand + " Tc T* ";
        default:
            return {};
    }
}

// The first count elements of a shown array, separated by spaces.
void AppendElements(std::string& out, const RecordOperands& operands, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ShownElement& element = operands.elements[i];
        if (i > 0) out += ' ';
        if (element.isString) {
            AppendHexString(out, element.bytes);
        } else {
            AppendNumber(out, element.number);
        }
    }
}

// The operands a removal from piece cut on needs: the kept strings and adjustments (none when the whole
// record goes), and the spacing operands of ".
RecordOperands OperandsKept(const std::string& data, const TextRecord& record, int cut) {
    if (cut <= 0 && record.op != ShowOperator::DoubleQuote) return {};
    return ReadRecordOperands(data, record);
}

// The operand elements that stay in front of the first removed piece.
size_t KeptElements(const RecordOperands& operands, size_t firstRemoved) {
    return firstRemoved < operands.pieceFirstElement.size() ? operands.pieceFirstElement[firstRemoved]
                                                            : operands.elements.size();
}

}  // namespace

Replacement RemovalReplacement(const std::string& data, const InterpretedContent& content,
                               const TextRecord& record, int cut) {
    const RecordOperands operands = OperandsKept(data, record, cut);
    const double fontSize = record.stack.FontSize;
    const std::string& fontResourceName = content.fontNames[record.fontName];
    const size_t pieceCount = static_cast<size_t>(record.stack.PieceCount);
    cut = std::max(cut, 0);
    const size_t firstRemoved = static_cast<size_t>(cut);
    std::string out = LineMoveOf(record, operands);
    const size_t keptElements = KeptElements(operands, firstRemoved);
    double removed = 0;  // text-space units before horizontal scaling
    for (size_t i = firstRemoved; i < pieceCount; ++i)
        removed += content.Piece(record, i).width - content.Piece(record, i).advance;

    const size_t showStart = out.size();
    out += '[';
    AppendElements(out, operands, keptElements);
    // With no horizontal scaling nothing moves; with a font size of 0 no adjustment can express the
    // displacement, so the size is raised to 1 for the one adjustment and set back.
    const bool moves = removed != 0 && record.horizontalScale != 0;
    if (moves && fontSize != 0) {
        if (keptElements > 0) out += ' ';
        AppendNumber(out, -1000.0 * removed / fontSize);
        out += "] TJ";
    } else {
        out += "] TJ";
        if (moves && !fontResourceName.empty()) {
            const std::string font = QPDFObjectHandle::newName(fontResourceName).unparse();
            out += ' ' + font + " 1 Tf [";
            AppendNumber(out, -1000.0 * removed);
            out += "] TJ " + font + " 0 Tf";
        }
    }
    return {std::move(out), showStart};
}

namespace {

void AppendMatrixOperands(std::string& out, const Matrix& m) {
    for (const double value : {m.a, m.b, m.c, m.d, m.x, m.y}) {
        AppendNumber(out, value, 9);
        out += ' ';
    }
    out.pop_back();
}

std::optional<Matrix> Inverse(const Matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    Matrix r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    r.x = -(m.x * r.a + m.y * r.c);
    r.y = -(m.x * r.b + m.y * r.d);
    for (const double v : {r.a, r.b, r.c, r.d, r.x, r.y}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    return r;
}

// How far along its baseline the text position after record lies from its line matrix (text-space units
// after horizontal scaling): Tm = Translation(offset, 0) × Tlm.
std::optional<double> OffsetAfter(const InterpretedContent& content, const TextRecord& record) {
    const Matrix line = content.LineMatrixOf(record);
    const Matrix at = content.TextMatrixOf(record);
    double offset = 0;
    if (std::fabs(line.a) >= std::fabs(line.b) && line.a != 0) {
        offset = (at.x - line.x) / line.a;
    } else if (line.b != 0) {
        offset = (at.y - line.y) / line.b;
    } else {
        return std::nullopt;
    }
    double total = 0;
    for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i)
        total += content.Piece(record, i).width - content.Piece(record, i).advance;
    offset += total * record.horizontalScale;
    if (!std::isfinite(offset)) return std::nullopt;
    return offset;
}

}  // namespace

std::optional<Replacement> RemovalReplacementWith(const std::string& data, const InterpretedContent& content,
                                                  const TextRecord& record, int cut,
                                                  const std::string& written) {
    if (!record.inTextObject) return std::nullopt;
    const std::optional<Matrix> undo = Inverse(record.stack.CTM);
    if (!undo) return std::nullopt;
    // A show right after the record starts where the record ended: a TJ of one displacement puts the
    // text position there again (it shows nothing).
    std::string position;
    if (record.showFollows) {
        const double scale = record.stack.FontSize * record.horizontalScale;
        const std::optional<double> offset = OffsetAfter(content, record);
        if (!offset || !(std::fabs(scale) > 0) || !std::isfinite(scale)) return std::nullopt;
        if (*offset != 0) {
            position = " [";
            AppendNumber(position, -1000.0 * *offset / scale);
            position += "] TJ";
        }
    }
    const RecordOperands operands = OperandsKept(data, record, cut);
    const size_t firstRemoved = static_cast<size_t>(std::max(cut, 0));
    std::string out = LineMoveOf(record, operands);
    const size_t keptElements = KeptElements(operands, firstRemoved);
    const size_t showStart = out.size();
    if (keptElements > 0) {
        out += '[';
        AppendElements(out, operands, keptElements);
        out += "] TJ";
    }
    out.reserve(out.size() + written.size() + position.size() + 2 * 6 * 12 + 20);
    out += "\nET q ";
    AppendMatrixOperands(out, *undo);
    out += " cm\n";
    out += written;
    out += "Q BT ";
    AppendMatrixOperands(out, content.LineMatrixOf(record));
    out += " Tm";
    out += position;
    return Replacement{std::move(out), showStart};
}

void AppendSpliced(std::string& out, const std::string& original, size_t keepUpTo,
                   const std::vector<Splice>& splices, std::vector<size_t>* placedAt, size_t roomAfter) {
    keepUpTo = std::min(keepUpTo, original.size());
    auto applies = [&](const Splice& splice, size_t at) {
        return splice.start >= at && splice.end <= keepUpTo && splice.end >= splice.start;
    };
    // The size first, so that the bytes are copied once, into room of their exact size.
    size_t size = 0;
    size_t at = 0;
    for (const Splice& splice : splices) {
        if (!applies(splice, at)) continue;
        size += splice.start - at + splice.bytes.size() + 2;
        at = splice.end;
    }
    out.reserve(out.size() + size + (keepUpTo - at) + roomAfter);
    at = 0;
    if (placedAt) placedAt->assign(splices.size(), std::string::npos);
    for (size_t i = 0; i < splices.size(); ++i) {
        const Splice& splice = splices[i];
        if (!applies(splice, at)) continue;
        out.append(original, at, splice.start - at);
        // Spaces around the new bytes keep them from running into the tokens beside them.
        out += ' ';
        if (placedAt) (*placedAt)[i] = out.size();
        out += splice.bytes;
        out += ' ';
        at = splice.end;
    }
    out.append(original, at, keepUpTo - at);
}

std::string ApplySplices(const std::string& original, size_t keepUpTo, std::vector<Splice> splices,
                         std::vector<size_t>* placedAt) {
    std::sort(splices.begin(), splices.end(),
              [](const Splice& x, const Splice& y) { return x.start < y.start; });
    std::string out;
    AppendSpliced(out, original, keepUpTo, splices, placedAt);
    return out;
}

}  // namespace pdfengine
