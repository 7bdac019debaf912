// Runs the operators of one content through the graphics and text state and collects what the editor
// needs: one text record per text-showing operator (Tj, TJ, ', "), the form XObjects drawn with Do, and
// what the flush needs to keep q/Q balanced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_rules.h"

namespace pdfengine {

class FontProvider;
class DecodedFont;

enum class ShowOperator : uint8_t { Tj, TJ, Quote, DoubleQuote };

// One piece of a text record, in double precision (its TPDFPiece gets the same values as floats). A
// trivial type, so that lists of pieces are copied as one block of memory: make one with {} or
// emplace_back() to have it zeroed.
struct RecordPiece {
    double advance;      // the adjustments before the string, text-space units
    double width;        // the string's glyphs
    uint32_t textStart;  // its characters in InterpretedContent::texts
    uint32_t textLength;
};

// A record's text stack: the fields of TPDFStack a record reports, without those the editor fills on
// delivery (the pieces, CutAtPiece) and the reserved words, which a content of many records would
// otherwise keep once for each record. Converts to the TPDFStack delivered (TextPresent 1).
struct RecordStack {
    Matrix CTM;
    Matrix TextMatrix;
    double FontSize;
    int32_t DrawMode;
    int32_t FillColorSpace;
    int32_t StrokeColorSpace;
    uint32_t FillColor;
    uint32_t StrokeColor;
    int32_t PieceCount;
    float TextWidth;
    int32_t FontHandle;
    float SpaceWidth;

    operator TPDFStack() const {
        TPDFStack stack{};
        stack.CTM = CTM;
        stack.TextMatrix = TextMatrix;
        stack.FontSize = FontSize;
        stack.DrawMode = DrawMode;
        stack.FillColorSpace = FillColorSpace;
        stack.StrokeColorSpace = StrokeColorSpace;
        stack.FillColor = FillColor;
        stack.StrokeColor = StrokeColor;
        stack.TextPresent = 1;
        stack.PieceCount = PieceCount;
        stack.TextWidth = TextWidth;
        stack.FontHandle = FontHandle;
        stack.SpaceWidth = SpaceWidth;
        return stack;
    }
};

inline constexpr uint32_t kSameMatrix = UINT32_MAX;

// One text-showing operator. The records of a content share their pieces and characters; what only a
// removal needs (the shown strings and adjustments) is read again from the operator's bytes then. The
// small fields come last, together, so that a record takes no padding.
struct TextRecord {
    RecordStack stack{};
    std::size_t start = 0;  // the operator's bytes, operands included
    std::size_t end = 0;
    // The state at the operator, as far as operators put in its place need it. Tm at the start of the
    // string (after the line move of ' and ") and Tlm there are read with InterpretedContent::TextMatrixOf
    // and LineMatrixOf: Tm is most often stack.TextMatrix (no Tz or Ts), and Tlm differs from Tm only in
    // its translation, so only that is kept here; a matrix that differs otherwise is kept in
    // InterpretedContent::matrices.
    double lineX = 0;
    double lineY = 0;
    double horizontalScale = 1;
    double charSpacing = 0;  // Tc and Tw at the operator (after the operands of ")
    double wordSpacing = 0;
    double rise = 0;
    uint32_t firstPiece = 0;  // stack.PieceCount pieces from here in InterpretedContent::pieces
    uint32_t font = 0;        // in InterpretedContent::fonts
    uint32_t fontName = 0;    // in InterpretedContent::fontNames; the empty name when the font came from gs
    uint32_t textMatrixAt = kSameMatrix;  // in InterpretedContent::matrices; kSameMatrix: stack.TextMatrix
    uint32_t lineMatrixAt = kSameMatrix;  // kSameMatrix: Tm's a, b, c, d with lineX, lineY
    ShowOperator op = ShowOperator::Tj;
    bool inTextObject = true;
    // The next operator of its text object that uses the text position is a Tj or TJ (it needs Tm, not
    // only Tlm).
    bool showFollows = false;
    uint8_t inherited = 0;  // the parameters the content had not set at the operator (kInherits* bits)
};

struct InterpretedContent {
    std::vector<TextRecord> records;
    std::vector<RecordPiece> pieces;
    std::u16string texts;
    std::vector<Matrix> matrices;  // the records' Tm and Tlm that cannot be told from the rest of a record
    std::vector<std::string> fontNames{""};  // resource names the records' fonts were set with
    // The fonts the records were decoded with; null (the first) when no font was set.
    std::vector<std::shared_ptr<const DecodedFont>> fonts{nullptr};
    std::vector<QPDFObjectHandle> templates;  // form XObjects drawn with Do, in order of first use
    // Q operators with no q to restore (viewers ignore them), as byte ranges.
    std::vector<std::pair<std::size_t, std::size_t>> unmatchedRestores;
    int openSaves = 0;              // q left unclosed at the end
    bool endsInTextObject = false;  // BT without ET at the end
    std::size_t lastOperatorEnd = 0;
    bool complete = true;         // every operator was read
    std::size_t deepestSave = 0;  // the most graphics states saved at once
    // The thin rules the content draws (found in the same reading), when rulesKnown.
    std::vector<Rule> rules;
    bool rulesKnown = false;

    // Tm at the start of the record's string (after the line move of ' and ").
    Matrix TextMatrixOf(const TextRecord& record) const {
        return record.textMatrixAt == kSameMatrix ? record.stack.TextMatrix : matrices[record.textMatrixAt];
    }
    // Tlm at the record.
    Matrix LineMatrixOf(const TextRecord& record) const {
        if (record.lineMatrixAt != kSameMatrix) return matrices[record.lineMatrixAt];
        const Matrix text = TextMatrixOf(record);
        return Matrix{text.a, text.b, text.c, text.d, record.lineX, record.lineY};
    }

    const RecordPiece& Piece(const TextRecord& record, std::size_t i) const {
        return pieces[record.firstPiece + i];
    }
    std::u16string_view PieceText(const TextRecord& record, std::size_t i) const {
        const RecordPiece& piece = Piece(record, i);
        return std::u16string_view(texts).substr(piece.textStart, piece.textLength);
    }
};

// One element of the string or array a text-showing operator shows.
struct ShownElement {
    bool isString = false;
    std::string bytes;  // the string's bytes
    double number = 0;  // a TJ adjustment, thousandths of the font size
};

// What removing some of a record's glyphs needs, read again from the operator's bytes.
struct RecordOperands {
    std::vector<ShownElement> elements;
    std::vector<std::size_t> pieceFirstElement;  // where each piece's adjustments (or its string) begin
    std::string wordSpacingOperand;              // " : its aw and ac as written
    std::string charSpacingOperand;
};

// data: the bytes the record was read from.
RecordOperands ReadRecordOperands(const std::string& data, const TextRecord& record);

// A record's pieces as strings, with, for each code unit, where the glyph that gave it starts and ends from
// the start of the piece's text (text-space units, before horizontal scaling). Read again from the
// operator's bytes (data, of content) when asked for: only text being replaced needs them.
struct RecordText {
    std::vector<std::u16string> texts;
    std::vector<double> pieceAdvance;
    std::vector<double> pieceWidth;
    std::vector<std::vector<std::pair<double, double>>> unitExtents;  // empty when they cannot be told
};
RecordText ReadRecordText(const std::string& data, const InterpretedContent& content,
                          const TextRecord& record);

// resources: the content's resource dictionary (may be null). Never throws for damaged content.
InterpretedContent InterpretContent(const std::string& data, QPDFObjectHandle resources, FontProvider& fonts);

// A content's lists (records, pieces, characters) grow in room kept on the thread from one content to the
// next, and what is kept for the run (ContentCache) is copied from there at its exact size: more contents
// then fit the cache's budget, and the room each content outgrew is not left scattered over the heap,
// where the allocator cannot give it back. TakeGrowthRoom gives content's (empty) lists that room;
// ReleaseSpareCapacity makes them exact and gives the room back. (The interpreter builds pieces and
// characters in lists of its own, also kept on the thread, and appends them when it has read its bytes:
// InterpretContent's come at their size.)
void TakeGrowthRoom(InterpretedContent& content);
void ReleaseSpareCapacity(InterpretedContent& content);

// Adds to out the records of the operators in data[from, to), read from the content's default state, or
// from the state at startAt (a record of startContent) as if they stood in its place. Their byte ranges
// are positions in data. For a start from the default state, out's balance of q/Q and BT/ET is that of
// these operators. The summary's lastOperatorEnd is a position in data.
ParseSummary InterpretMore(const std::string& data, std::size_t from, std::size_t to,
                           QPDFObjectHandle resources, FontProvider& fonts, InterpretedContent& out,
                           const TextRecord* startAt = nullptr,
                           const InterpretedContent* startContent = nullptr);

}  // namespace pdfengine
