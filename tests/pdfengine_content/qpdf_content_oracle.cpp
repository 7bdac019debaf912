/*
 * Writes the operators of a content as text twice, once from qpdf's parser and once from the
 * engine's reader, as a differential test needs. On the qpdf side objects are converted to
 * OracleOperand and collected until their operator arrives; on the reader's side the sink receives
 * each operator with its operands complete. Both sides end in the same Write, WriteOperator and
 * WriteSummary, so two dumps differ only where the parses do. WriteOracle and WriteReader repeat
 * one layout for two operand types and have to change together.
 */
#include "qpdf_content_oracle.h"

#include <cstdint>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

#include "pdfengine/content/content_lexer.h"
#include "pdfengine/content/content_operators.h"

namespace contenttest {

namespace {

using pdfengine::ContentOperand;

// The operand model of the engine's reader, built from a qpdf object: arrays nested deeper than 8 are of
// kind Other, elements of arrays have no byte range.
struct OracleOperand {
    // Stays Other for whatever FromObject has no branch for, such as a dictionary, a boolean or
    // null; its byte range is still compared.
    ContentOperand::Kind kind = ContentOperand::Kind::Other;
    double number = 0;
    std::string bytes;
    std::vector<OracleOperand> items;
    size_t offset = 0, length = 0;
};

// The operand itself has depth 0, so arrays at depths 0 to 7 keep their elements and a ninth
// nested array becomes Other without them.
OracleOperand FromObject(QPDFObjectHandle object, size_t offset, size_t length, int depth) {
    OracleOperand operand;
    operand.offset = offset;
    operand.length = length;
    if (object.isNumber()) {
        operand.kind = ContentOperand::Kind::Number;
        operand.number = object.getNumericValue();
    } else if (object.isName()) {
        operand.kind = ContentOperand::Kind::Name;
        operand.bytes = object.getName();
    } else if (object.isString()) {
        operand.kind = ContentOperand::Kind::String;
        operand.bytes = object.getStringValue();
    } else if (object.isArray() && depth < 8) {
        operand.kind = ContentOperand::Kind::Array;
        for (int i = 0; i < object.getArrayNItems(); ++i)
            operand.items.push_back(FromObject(object.getArrayItem(i), 0, 0, depth + 1));
    }
    return operand;
}

// Appends value and byte range, for example "N12@3+2" for the number 12 at offset 3. For an array
// it writes only "A" and the range; the elements are the caller's part.
void Write(std::string& out, ContentOperand::Kind kind, double number, const std::string& bytes,
           size_t offset, size_t length) {
    char buffer[64];
    switch (kind) {
        case ContentOperand::Kind::Number:
            // 17 significant digits tell any two different doubles apart, so equal text means
            // equal numbers.
            std::snprintf(buffer, sizeof buffer, "N%.17g", number);
            out += buffer;
            break;
        case ContentOperand::Kind::Name:
        case ContentOperand::Kind::String:
            out += kind == ContentOperand::Kind::Name ? "M<" : "S<";
            // Hex keeps line breaks, spaces and ">" in the bytes from disturbing the one line per
            // operator. The unsigned type matters: a negative char would print as ffffffe9 instead
            // of e9.
            for (unsigned char c : bytes) {
                std::snprintf(buffer, sizeof buffer, "%02x", c);
                out += buffer;
            }
            out += '>';
            break;
        case ContentOperand::Kind::Array:
            out += 'A';
            break;
        case ContentOperand::Kind::Other:
            out += 'O';
            break;
    }
    std::snprintf(buffer, sizeof buffer, "@%zu+%zu", offset, length);
    out += buffer;
}

// The array [1 2] at offset 0 comes out as "A@0+5[ N1@0+0 N2@0+0 ]".
void WriteOracle(std::string& out, const OracleOperand& operand) {
    Write(out, operand.kind, operand.number, operand.bytes, operand.offset, operand.length);
    if (operand.kind != ContentOperand::Kind::Array) return;
    out += '[';
    for (const OracleOperand& item : operand.items) {
        out += ' ';
        WriteOracle(out, item);
    }
    out += " ]";
}

void WriteReader(std::string& out, const ContentOperand& operand) {
    Write(out, operand.kind, operand.number, std::string(operand.Bytes()), operand.offset, operand.length);
    if (operand.kind != ContentOperand::Kind::Array) return;
    out += '[';
    for (const ContentOperand& item : operand.Items()) {
        out += ' ';
        WriteReader(out, item);
    }
    // ReaderSink::Operator cuts exactly these two characters off again, so a change here needs one
    // there.
    out += " ]";
}

void WriteOperator(std::string& out, std::string_view name, size_t start, size_t end) {
    char buffer[64];
    out += "op ";
    for (unsigned char c : name) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, " [%zu,%zu)", start, end);
    out += buffer;
}

void WriteSummary(std::string& out, size_t lastOperatorEnd, bool complete) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "end %zu complete %d\n", lastOperatorEnd, complete ? 1 : 0);
    out += buffer;
}

// qpdf's parser, fed the bytes as a stream of a scratch document, exactly as the engine fed it before it
// had a reader of its own.
class OracleCallbacks : public QPDFObjectHandle::ParserCallbacks {
  public:
    explicit OracleCallbacks(std::string& out) : out_(out) {}
    // Operands come before their operator: "1 0 0 RG" gives three calls that only collect, then a
    // fourth that writes "op 5247 [0,8) N1@0+1 N0@2+1 N0@4+1".
    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
        if (!object.isOperator()) {
            operands_.push_back(FromObject(object, offset, length, 0));
            return;
        }
        // The range begins at the first operand, or at the operator itself if it has none.
        const size_t start = operands_.empty() ? offset : operands_.front().offset;
        WriteOperator(out_, object.getOperatorValue(), start, offset + length);
        for (const OracleOperand& operand : operands_) {
            out_ += ' ';
            WriteOracle(out_, operand);
        }
        out_ += '\n';
        lastOperatorEnd = offset + length;
        operands_.clear();
    }
    // Operands left without an operator at the end are not written and do not move
    // lastOperatorEnd.
    void handleEOF() override {}
    size_t lastOperatorEnd = 0;

  private:
    std::string& out_;
    std::vector<OracleOperand> operands_;
};

class ReaderSink : public pdfengine::ContentOperatorSink {
  public:
    ReaderSink(std::string& out, bool readsArrays) : out_(out), readsArrays_(readsArrays) {}
    void Operator(const pdfengine::ContentOperator& op) override {
        WriteOperator(out_, op.name, op.start, op.end);
        for (const ContentOperand& operand : op.operands) {
            out_ += ' ';
            WriteReader(out_, operand);
            // Only the array that ReadArrayOperand read to its end matches; an empty one gives "[
            // ]" either way.
            if (operand.kind == ContentOperand::Kind::Array && operand.offset == arrayStart_) {
                out_.resize(out_.size() - 2);  // the elements the sink read, in place of the reader's (none)
                out_ += arrayElements_ + " ]";
            }
        }
        out_ += '\n';
    }

    // As the interpreter reads a TJ array: plain elements in one loop, others through Next, anything but
    // strings and numbers read exactly left to the reader.
    bool ReadArrayOperand(pdfengine::ContentLexer& lexer) override {
        // Matches no operand, so an array given up halfway leaves its partial arrayElements_
        // unused.
        arrayStart_ = SIZE_MAX;
        if (!readsArrays_) return false;
        const size_t start = lexer.TokenStart();
        arrayElements_.clear();
        // The sink passes itself, so plain elements and those taken through Next collect in the
        // same String and Number, in order.
        while (!lexer.ReadPlainArray(*this)) {
            const pdfengine::ContentToken token = lexer.Next();
            if (token == pdfengine::ContentToken::String) {
                String(lexer.Value());
            } else if ((token == pdfengine::ContentToken::Integer ||
                        token == pdfengine::ContentToken::Real) &&
                       lexer.HasNumberValue()) {
                Number(lexer.NumberValue());
            } else if (token == pdfengine::ContentToken::ArrayClose) {
                break;
            } else {
                return false;
            }
        }
        arrayStart_ = start;
        return true;
    }
    bool String(std::string_view bytes) {
        arrayElements_ += ' ';
        // Range 0, 0 as FromObject gives array elements, or the dumps would differ.
        Write(arrayElements_, ContentOperand::Kind::String, 0, std::string(bytes), 0, 0);
        return true;
    }
    void Number(double number) {
        arrayElements_ += ' ';
        Write(arrayElements_, ContentOperand::Kind::Number, number, {}, 0, 0);
    }

  private:
    std::string& out_;
    bool readsArrays_;
    size_t arrayStart_ = SIZE_MAX;  // the array whose elements are arrayElements_
    std::string arrayElements_;
};

}  // namespace

std::string QpdfOperatorDump(const std::string& data) {
    std::string out;
    // Declared outside the try block so that the operators written before an exception, and the
    // end of the last one, still reach the dump.
    OracleCallbacks callbacks(out);
    bool complete = true;
    try {
        QPDF scratch;
        scratch.setSuppressWarnings(true);
        // The scratch document has to be set up before it can own the stream, and has to live
        // until the parse is over.
        scratch.emptyPDF();
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, data);
        stream.parseAsContents(&callbacks);
    } catch (const std::exception&) {
        complete = false;
    }
    WriteSummary(out, callbacks.lastOperatorEnd, complete);
    return out;
}

std::string ReaderOperatorDump(const std::string& data, bool sinkReadsArrays) {
    std::string out;
    ReaderSink sink(out, sinkReadsArrays);
    const pdfengine::ParseSummary summary = pdfengine::ParseContentOperators(data, sink);
    WriteSummary(out, summary.lastOperatorEnd, summary.complete);
    return out;
}

}  // namespace contenttest
