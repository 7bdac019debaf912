#include "pdfengine/content/content_storage.h"

#include <zlib.h>

#include <stdexcept>

namespace pdfengine {

namespace {

// One deflate state per thread, reset for each content: setting one up costs more than compressing a
// content of a few kilobytes.
class Deflater {
  public:
    Deflater() { ready_ = deflateInit(&stream_, kContentCompressionLevel) == Z_OK; }
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string Deflate(const std::string& bytes) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) throw std::runtime_error("cannot compress a content");
        std::string out(deflateBound(&stream_, static_cast<uLong>(bytes.size())), '\0');
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("cannot compress a content");
        out.resize(stream_.total_out);
        return out;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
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
