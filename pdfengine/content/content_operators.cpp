#include "pdfengine/content/content_operators.h"

#include <new>
#include <qpdf/Pipeline.hh>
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
    } catch (const std::bad_alloc&) {
        part.incomplete = true;  // what was decoded is only a part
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

}  // namespace pdfengine
