// Reading a content (a page's streams or a form XObject's stream) as bytes, and splitting those bytes into
// operators with their operands and their byte ranges (content_operator_reader.cpp), as qpdf's content
// parser splits them.
#pragma once

#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/limits.h"

namespace pdfengine {

struct ContentBytes {
    std::string data;  // decoded content; for a page the concatenation qpdf's pipeContents produces
    // data does not hold the whole content (longer than kMaxContentBytes, or a stream with a filter qpdf
    // cannot decode): rewriting the content from data would lose the rest.
    bool incomplete = false;
};

// A page's content streams (none, one or an array), decoded and joined. A stream with a decoding error
// contributes what could be decoded. At most maxBytes are read (tests give a smaller bound).
ContentBytes ReadPageContent(QPDFObjectHandle page, std::size_t maxBytes = kMaxContentBytes);
// A form XObject's decoded stream data.
ContentBytes ReadFormContent(QPDFObjectHandle form, std::size_t maxBytes = kMaxContentBytes);

struct ContentOperand {
    enum class Kind { Number, Name, String, Array, Other };
    Kind kind = Kind::Other;
    double number = 0;
    std::size_t offset = 0;  // where the operand starts in the content (0 for an array's elements)
    std::size_t length = 0;

    // A name with its leading slash, or a string's bytes: in the content's bytes where they stand there as
    // they are, else a copy with escapes resolved.
    std::string_view Bytes() const { return ownsBytes ? std::string_view(ownBytes) : bytesInData; }
    void SetBytes(std::string_view bytes, bool stable) {
        ownsBytes = !stable;
        if (stable) {
            bytesInData = bytes;
        } else {
            ownBytes.assign(bytes);
        }
    }

    // An array's elements (arrays nested deeper than 8 are of kind Other).
    std::span<const ContentOperand> Items() const { return {items.data(), itemCount}; }

    // The reader reuses operands from operator to operator, storage included: only the first itemCount
    // of items are this array's.
    std::vector<ContentOperand> items;
    std::size_t itemCount = 0;
    bool ownsBytes = false;
    std::string_view bytesInData;
    std::string ownBytes;
};

struct ContentOperator {
    std::string_view name;
    std::span<const ContentOperand> operands;
    std::size_t start;  // first byte of the first operand (or of the operator without operands)
    std::size_t end;    // one past the operator's last byte
};

class ContentLexer;

class ContentOperatorSink {
  public:
    virtual ~ContentOperatorSink() = default;
    virtual void Operator(const ContentOperator& op) = 0;
    // Offered every array that starts an operand, with the lexer just after its [, before the reader reads
    // it: a sink that shows text reads the strings and numbers of a TJ array straight from the lexer instead
    // of from a list of elements. True when the sink read the array up to its ] (the lexer is then after
    // it, and the array operand has no Items()); false, wherever it left the lexer, to have the reader read
    // the array from its start as usual.
    virtual bool ReadArrayOperand(ContentLexer& lexer) {
        (void)lexer;
        return false;
    }
};

struct ParseSummary {
    std::size_t lastOperatorEnd = 0;  // bytes after it are operands without operator (no effect)
    bool complete = true;             // false when a limit stopped the parse or qpdf gave up
};

// Delivers every operator of data in order, with the operands since the operator before it. Damaged parts
// are read as qpdf's content parser reads them (a bad token or an array given up after too many bad
// tokens is an operand of kind Other; the parse ends at the end of data inside an array or dictionary, and
// at an integer too large for 64 bits, which makes it incomplete). Inline images arrive as BI, ID and EI,
// the image data an operand of kind Other of EI. Memory: the operands of one operator at a time.
ParseSummary ParseContentOperators(const std::string& data, ContentOperatorSink& sink,
                                   std::size_t maxOperators = kMaxContentOperators);

}  // namespace pdfengine
