#include "pdfengine/content/content_storage.h"

#include <libdeflate.h>

#include <stdexcept>

namespace pdfengine {

namespace {

// One compressor per thread: setting one up costs more than compressing a content of a few kilobytes.
class Deflater {
  public:
    Deflater() : compressor_(libdeflate_alloc_compressor(kContentCompressionLevel)) {}
    ~Deflater() { libdeflate_free_compressor(compressor_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string Deflate(const std::string& bytes) {
        if (compressor_ == nullptr) throw std::runtime_error("cannot compress a content");
        std::string out(libdeflate_zlib_compress_bound(compressor_, bytes.size()), '\0');
        const std::size_t length =
            libdeflate_zlib_compress(compressor_, bytes.data(), bytes.size(), out.data(), out.size());
        if (length == 0) throw std::runtime_error("cannot compress a content");
        out.resize(length);
        return out;
    }

  private:
    libdeflate_compressor* compressor_;
};

}  // namespace

std::string DeflateContent(const std::string& bytes) {
    thread_local Deflater deflater;
    return deflater.Deflate(bytes);
}

void ContentStorage::Store(QPDFObjectHandle owner, bool isPage, const std::string& content) {
    QPDFObjectHandle stream = owner;
    if (isPage) {
        QPDFObjectHandle current = owner.getKey("/Contents");
        if (current.isStream() && current.isIndirect() && rewritten_.count(current.getObjGen()) > 0) {
            stream = current;
        } else {
            stream = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_));
            owner.replaceKey("/Contents", stream);
            rewritten_.insert(stream.getObjGen());
        }
    }
    if (waiting_.isInitialized() && waiting_.getObjGen() != stream.getObjGen()) Finish();
    // A form's dictionary (/BBox, /Matrix, /Resources...) stays: only its data and filter change.
    stream.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    waiting_ = stream;
    waitingBytes_ = content;
}

void ContentStorage::Finish() {
    if (!waiting_.isInitialized()) return;
    QPDFObjectHandle stream = waiting_;
    waiting_ = QPDFObjectHandle();
    const std::string bytes = std::move(waitingBytes_);
    waitingBytes_.clear();
    stream.replaceStreamData(DeflateContent(bytes), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
}

}  // namespace pdfengine
