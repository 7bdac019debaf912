#include "pdfengine/content/content_operators.h"

#include <memory>
#include <new>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <stdexcept>
#include <string_view>

#include "pdfengine/content/content_inflate.h"

namespace pdfengine {

namespace {

struct ContentTooLong : std::runtime_error {
    ContentTooLong() : std::runtime_error("content too long") {}
};

// Appends decoded bytes to a content up to maxBytes in all and then stops the decoding by throwing.
class BoundedCollector : public Pipeline {
  public:
    BoundedCollector(ContentBytes& out, size_t maxBytes)
        : Pipeline("content", nullptr), out_(out), maxBytes_(maxBytes) {}
    void write(unsigned char const* data, size_t len) override {
        const size_t room = maxBytes_ - out_.data.size();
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
    size_t maxBytes_;
};

// Whether qpdf decodes stream's data with FlateDecode alone, without parameters: what most writers make.
bool IsPlainFlate(QPDFObjectHandle stream) {
    QPDFObjectHandle dictionary = stream.getDict();
    QPDFObjectHandle filter = dictionary.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    QPDFObjectHandle parameters = dictionary.getKey("/DecodeParms");
    if (parameters.isArray() && parameters.getArrayNItems() == 1) parameters = parameters.getArrayItem(0);
    return filter.isNameAndEquals("/FlateDecode") && parameters.isNull();
}

// Appends one stream's decoded data; false once the content has reached its bound. A stream qpdf cannot
// decode at all (a filter it does not know) is left out and makes the content incomplete; a decoding error
// keeps what was decoded before it, which is also what viewers draw.
bool AppendStream(QPDFObjectHandle stream, ContentBytes& bytes, size_t maxBytes) {
    if (!stream.isStream()) return true;
    // Plain FlateDecode that decompresses whole is decompressed here, in fewer instructions than qpdf's
    // pipeline takes; anything else goes through qpdf's decoding, damage included.
    if (IsPlainFlate(stream)) {
        try {
            const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
            const std::string_view compressed(reinterpret_cast<const char*>(raw->getBuffer()),
                                              raw->getSize());
            if (InflateWhole(compressed, maxBytes - bytes.data.size(), bytes.data))
                return bytes.data.size() < maxBytes;
        } catch (const std::exception&) {
        }
    }
    // Decoded straight into the content; taken back out when qpdf could not decode the stream.
    const size_t start = bytes.data.size();
    BoundedCollector collector(bytes, maxBytes);
    bool filtered = false;
    try {
        stream.pipeStreamData(&collector, &filtered, 0, qpdf_dl_specialized, true, false);
    } catch (const ContentTooLong&) {
    } catch (const std::bad_alloc&) {
        bytes.incomplete = true;  // what was decoded is only a part
    } catch (const std::exception&) {
    }
    if (!filtered && stream.getDict().hasKey("/Filter") && !stream.getDict().getKey("/Filter").isNull()) {
        bytes.data.resize(start);
        bytes.incomplete = true;
        return true;
    }
    return bytes.data.size() < maxBytes;
}

}  // namespace

ContentBytes ReadPageContent(QPDFObjectHandle page, size_t maxBytes) {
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
        for (size_t i = 0; i < streams.size(); ++i) {
            if (!streams[i].isStream()) continue;
            if (!bytes.data.empty() && bytes.data.back() != '\n') bytes.data += '\n';
            if (AppendStream(streams[i], bytes, maxBytes)) continue;
            // The bound is reached, exactly or not: the streams after this one are left out, so the
            // content is not whole even when this stream ended right at the bound.
            for (size_t after = i + 1; after < streams.size(); ++after)
                if (streams[after].isStream()) bytes.incomplete = true;
            break;
        }
    } catch (const std::exception&) {
        bytes.incomplete = true;
    }
    return bytes;
}

ContentBytes ReadFormContent(QPDFObjectHandle form, size_t maxBytes) {
    ContentBytes bytes;
    try {
        AppendStream(form, bytes, maxBytes);
    } catch (const std::exception&) {
        bytes.incomplete = true;
    }
    return bytes;
}

}  // namespace pdfengine
