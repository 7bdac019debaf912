#include "pdfengine/content/content_operators.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <stdexcept>

namespace pdfengine {

namespace {

struct ContentTooLong : std::runtime_error {
    ContentTooLong() : std::runtime_error("content too long") {}
};

// Collects decoded bytes up to kMaxContentBytes and then stops the decoding by throwing.
class BoundedCollector : public Pipeline {
  public:
    explicit BoundedCollector(ContentBytes& out) : Pipeline("content", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t len) override {
        const size_t room = kMaxContentBytes - out_.data.size();
        if (len > room) {
            out_.data.append(reinterpret_cast<const char*>(data), room);
            out_.incomplete = true;
            throw ContentTooLong();
        }
        out_.data.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}

  private:
    ContentBytes& out_;
};

// Appends one stream's decoded data; false once the content has reached its bound. A stream qpdf cannot
// decode at all (a filter it does not know) is left out and makes the content incomplete; a decoding error
// keeps what was decoded before it, which is also what viewers draw.
bool AppendStream(QPDFObjectHandle stream, ContentBytes& bytes) {
    if (!stream.isStream()) return true;
    ContentBytes part;
    BoundedCollector collector(part);
    bool filtered = false;
    try {
        stream.pipeStreamData(&collector, &filtered, 0, qpdf_dl_specialized, true, false);
    } catch (const ContentTooLong&) {
    } catch (const std::exception&) {
    }
    if (!filtered && stream.getDict().hasKey("/Filter") && !stream.getDict().getKey("/Filter").isNull()) {
        bytes.incomplete = true;
        return true;
    }
    if (part.data.size() > kMaxContentBytes - bytes.data.size()) {
        part.data.resize(kMaxContentBytes - bytes.data.size());
        part.incomplete = true;
    }
    bytes.data += part.data;
    if (part.incomplete) bytes.incomplete = true;
    return bytes.data.size() < kMaxContentBytes;
}

ContentOperand ToOperand(QPDFObjectHandle object, size_t offset, size_t length, int depth) {
    ContentOperand operand;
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
        const int n = object.getArrayNItems();
        operand.items.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            operand.items.push_back(ToOperand(object.getArrayItem(i), 0, 0, depth + 1));
    }
    return operand;
}

class OperatorCallbacks : public QPDFObjectHandle::ParserCallbacks {
  public:
    OperatorCallbacks(ContentOperatorSink& sink, size_t maxOperators)
        : sink_(sink), maxOperators_(maxOperators) {}

    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
        if (!object.isOperator()) {
            operands_.push_back(ToOperand(object, offset, length, 0));
            return;
        }
        if (++operatorCount_ > maxOperators_) {
            summary.complete = false;
            terminateParsing();
        }
        const std::string name = object.getOperatorValue();
        const size_t start = operands_.empty() ? offset : operands_.front().offset;
        sink_.Operator(ContentOperator{name, operands_, start, offset + length});
        summary.lastOperatorEnd = offset + length;
        operands_.clear();
    }
    void handleEOF() override {}

    ParseSummary summary;

  private:
    ContentOperatorSink& sink_;
    size_t maxOperators_;
    size_t operatorCount_ = 0;
    std::vector<ContentOperand> operands_;
};

}  // namespace

ContentBytes ReadPageContent(QPDFObjectHandle page) {
    ContentBytes bytes;
    try {
        QPDFObjectHandle contents = page.getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        if (contents.isArray()) {
            streams = contents.getArrayAsVector();
        } else {
            streams.push_back(contents);
        }
        // Streams are joined as qpdf joins them for its own parser: a newline between two streams unless the
        // first already ends with one.
        for (QPDFObjectHandle& stream : streams) {
            if (!stream.isStream()) continue;
            if (!bytes.data.empty() && bytes.data.back() != '\n') bytes.data += '\n';
            if (!AppendStream(stream, bytes)) break;
        }
    } catch (const std::exception&) {
        bytes.incomplete = true;
    }
    return bytes;
}

ContentBytes ReadFormContent(QPDFObjectHandle form) {
    ContentBytes bytes;
    try {
        AppendStream(form, bytes);
    } catch (const std::exception&) {
        bytes.incomplete = true;
    }
    return bytes;
}

ParseSummary ParseContentOperators(const std::string& data, ContentOperatorSink& sink, size_t maxOperators) {
    OperatorCallbacks callbacks(sink, maxOperators);
    try {
        // The bytes are parsed as a stream of a scratch document, so that offsets refer to data exactly and
        // qpdf's warnings about damage stay out of the document being edited.
        QPDF scratch;
        scratch.setSuppressWarnings(true);
        scratch.emptyPDF();
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, data);
        stream.parseAsContents(&callbacks);
    } catch (const std::exception&) {
        callbacks.summary.complete = false;
    }
    return callbacks.summary;
}

}  // namespace pdfengine
