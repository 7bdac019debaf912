#include "pdfengine/content/content_storage.h"

#include <libdeflate.h>

#include <qpdf/Pipeline.hh>
#include <stdexcept>
#include <utility>
#include <vector>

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
        // Compressed into room kept from content to content (the bound is about the content's own size),
        // then copied out at its size.
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, bytes.size());
        if (room_.size() < bound) room_.resize(bound);
        const std::size_t length =
            libdeflate_zlib_compress(compressor_, bytes.data(), bytes.size(), room_.data(), bound);
        if (length == 0) throw std::runtime_error("cannot compress a content");
        std::string out(reinterpret_cast<const char*>(room_.data()), length);
        if (room_.size() > kMostRoomKept) room_ = {};
        return out;
    }

  private:
    // More is not kept on the thread: a content that large is rare.
    static constexpr std::size_t kMostRoomKept = 1u << 20;

    libdeflate_compressor* compressor_;
    std::vector<unsigned char> room_;
};

}  // namespace

std::string DeflateContent(const std::string& bytes) {
    thread_local Deflater deflater;
    return deflater.Deflate(bytes);
}

// The data of a stream whose content waits: the stored bytes, shared with whoever else holds them.
class ContentStorage::WaitingBytes : public QPDFObjectHandle::StreamDataProvider {
  public:
    explicit WaitingBytes(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

    void provideStreamData(QPDFObjGen const& /*stream*/, Pipeline* pipeline) override {
        pipeline->write(reinterpret_cast<const unsigned char*>(bytes_->data()), bytes_->size());
        pipeline->finish();
    }

    const std::string& Bytes() const { return *bytes_; }
    // Whether only this stream holds the bytes: keeping them waiting would then cost their memory.
    bool HeldOnlyHere() const { return bytes_.use_count() == 1; }

  private:
    std::shared_ptr<const std::string> bytes_;
};

void ContentStorage::Compress(const Waiting& waiting) {
    QPDFObjectHandle stream = waiting.stream;
    stream.replaceStreamData(DeflateContent(waiting.bytes->Bytes()),
                             QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
}

void ContentStorage::Store(QPDFObjectHandle owner, bool isPage, std::shared_ptr<const std::string> content) {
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
    const QPDFObjGen id = stream.getObjGen();
    // The earlier content of this stream is replaced without having been compressed; the others that
    // nothing else holds any more are compressed now.
    for (std::size_t i = 0; i < waiting_.size();) {
        const bool replaced = waiting_[i].id == id;
        if (!replaced && !waiting_[i].bytes->HeldOnlyHere()) {
            ++i;
            continue;
        }
        if (!replaced) Compress(waiting_[i]);
        waiting_[i] = std::move(waiting_.back());
        waiting_.pop_back();
    }
    // A form's dictionary (/BBox, /Matrix, /Resources...) stays: only its data and filter change.
    auto bytes = std::make_shared<WaitingBytes>(std::move(content));
    stream.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    waiting_.push_back({id, stream, std::move(bytes)});
}

void ContentStorage::Finish() {
    while (!waiting_.empty()) {
        Compress(waiting_.back());
        waiting_.pop_back();
    }
}

}  // namespace pdfengine
