// Runs the operators of one content through the graphics and text state and collects what the editor
// needs: one text record per text-showing operator (Tj, TJ, ', "), the form XObjects drawn with Do, and
// what the flush needs to keep q/Q balanced.
#pragma once

#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>
#include <vector>

#include "dynapdf/pdf_records.h"

namespace pdfengine {

class FontProvider;

enum class ShowOperator { Tj, TJ, Quote, DoubleQuote };

// One element of the string or array a text-showing operator shows.
struct ShownElement {
    bool isString = false;
    std::string bytes;  // the string's bytes
    double number = 0;  // a TJ adjustment, thousandths of the font size
};

struct TextRecord {
    TPDFStack stack{};  // as delivered, except Pieces, which points into pieces once delivered
    std::vector<TPDFPiece> pieces;
    std::vector<std::u16string> texts;  // one per piece

    // What removing the record's glyphs needs.
    ShowOperator op = ShowOperator::Tj;
    std::size_t start = 0;  // the operator's bytes, operands included
    std::size_t end = 0;
    std::string wordSpacingOperand;  // " : its aw and ac as written
    std::string charSpacingOperand;
    std::vector<ShownElement> elements;
    std::vector<std::size_t> pieceFirstElement;  // where each piece's adjustments (or its string) begin
    std::vector<double> pieceWidth;              // Width and Advance in double precision
    std::vector<double> pieceAdvance;
    // Per piece, for each code unit of its text: where the glyph that gave it starts and ends, from the
    // start of the piece's text (text-space units, before horizontal scaling).
    std::vector<std::vector<std::pair<double, double>>> unitExtents;
    double fontSize = 0;
    double horizontalScale = 1;
    double charSpacing = 0;  // Tc and Tw at the operator (after the operands of ")
    double wordSpacing = 0;
    std::string fontResourceName;  // empty when the font came from gs
};

struct InterpretedContent {
    std::vector<TextRecord> records;
    std::vector<QPDFObjectHandle> templates;  // form XObjects drawn with Do, in order of first use
    // Q operators with no q to restore (viewers ignore them), as byte ranges.
    std::vector<std::pair<std::size_t, std::size_t>> unmatchedRestores;
    int openSaves = 0;              // q left unclosed at the end
    bool endsInTextObject = false;  // BT without ET at the end
    std::size_t lastOperatorEnd = 0;
    bool complete = true;  // every operator was read
};

// resources: the content's resource dictionary (may be null). Never throws for damaged content.
InterpretedContent InterpretContent(const std::string& data, QPDFObjectHandle resources, FontProvider& fonts);

}  // namespace pdfengine
