// Reading a content (a page's streams or a form XObject's stream) as bytes, and splitting those bytes into
// operators with their operands and their byte ranges, with qpdf's content parser.
#pragma once

#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>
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
// contributes what could be decoded.
ContentBytes ReadPageContent(QPDFObjectHandle page);
// A form XObject's decoded stream data.
ContentBytes ReadFormContent(QPDFObjectHandle form);

struct ContentOperand {
    enum class Kind { Number, Name, String, Array, Other };
    Kind kind = Kind::Other;
    double number = 0;
    std::string bytes;                  // a name with its leading slash, or a string's bytes
    std::vector<ContentOperand> items;  // an array's elements
    std::size_t offset = 0;             // where the operand starts in the content
    std::size_t length = 0;
};

struct ContentOperator {
    std::string_view name;
    const std::vector<ContentOperand>& operands;
    std::size_t start;  // first byte of the first operand (or of the operator without operands)
    std::size_t end;    // one past the operator's last byte
};

class ContentOperatorSink {
  public:
    virtual ~ContentOperatorSink() = default;
    virtual void Operator(const ContentOperator& op) = 0;
};

struct ParseSummary {
    std::size_t lastOperatorEnd = 0;  // bytes after it are operands without operator (no effect)
    bool complete = true;             // false when a limit stopped the parse or qpdf gave up
};

// Delivers every operator of data in order. Damaged parts are skipped as qpdf's parser skips them; an
// error that ends the parse keeps what was delivered so far. Inline images arrive as BI, ID and EI with
// operands of kind Other.
ParseSummary ParseContentOperators(const std::string& data, ContentOperatorSink& sink,
                                   std::size_t maxOperators = kMaxContentOperators);

}  // namespace pdfengine
