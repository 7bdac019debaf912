#include "pdfengine/content/content_storage.h"

#include <libdeflate.h>

#include <qpdf/Pipeline.hh>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pdfengine/content/content_deflate_queue.h"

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
        // Given back (an assignment of {} would only empty it and keep its room).
        if (room_.size() > kMostRoomKept) std::vector<unsigned char>().swap(room_);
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
    const std::shared_ptr<const std::string>& Shared() const { return bytes_; }
    // Whether only this stream holds the bytes: keeping them waiting would then cost their memory.
    bool HeldOnlyHere() const { return bytes_.use_count() == 1; }

  private:
    std::shared_ptr<const std::string> bytes_;
};

// The data of a stream whose content is being compressed: the compressed bytes, once there.
class ContentStorage::CompressedBytes : public QPDFObjectHandle::StreamDataProvider {
  public:
    explicit CompressedBytes(std::shared_ptr<ContentDeflateQueue::Task> task) : task_(std::move(task)) {}

    void provideStreamData(QPDFObjGen const& /*stream*/, Pipeline* pipeline) override {
        const std::string& compressed = ContentDeflateQueue::Wait(*task_);
        pipeline->write(reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size());
        pipeline->finish();
    }

  private:
    std::shared_ptr<ContentDeflateQueue::Task> task_;
};

ContentStorage::ContentStorage(QPDF& pdf, Compressor compress) : pdf_(pdf), compress_(compress) {}

ContentStorage::~ContentStorage() {
    for (Compressing& compressing : compressing_) ContentDeflateQueue::Cancel(*compressing.task);
}

void ContentStorage::Install(QPDFObjectHandle stream, std::string compressed) {
    stream.replaceStreamData(std::move(compressed), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
}

void ContentStorage::Compress(const Waiting& waiting, bool here) {
    if (!here && ContentDeflateQueue::Takes(waiting.bytes->Bytes().size())) {
        // Bytes that nothing else holds go to the thread as a copy of their own: the pointer may share its
        // owner with more than the bytes (an editor's rewritten content shares it with the records read
        // from them, several times their size), and all of that would stay in memory until the thread got
        // to them. Copying them costs far less than compressing them.
        std::shared_ptr<const std::string> bytes =
            waiting.bytes->HeldOnlyHere() ? std::make_shared<const std::string>(waiting.bytes->Bytes())
                                          : waiting.bytes->Shared();
        // Until the compressed bytes are installed the stream reads them from the task (waiting for them
        // when it is read before they are there).
        if (auto task = ContentDeflateQueue::Submit(std::move(bytes), compress_)) {
            QPDFObjectHandle stream = waiting.stream;
            stream.replaceStreamData(std::make_shared<CompressedBytes>(task),
                                     QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
            compressing_.push_back({waiting.id, waiting.stream, std::move(task)});
            handedOver_ = true;
            return;
        }
    }
    Install(waiting.stream, compress_(waiting.bytes->Bytes()));
}

void ContentStorage::InstallCompressed(bool waitForAll) {
    for (std::size_t i = 0; i < compressing_.size();) {
        Compressing& compressing = compressing_[i];
        if (!waitForAll && (!ContentDeflateQueue::Done(*compressing.task))) {
            ++i;
            continue;
        }
        try {
            Install(compressing.stream, std::move(ContentDeflateQueue::Wait(*compressing.task)));
        } catch (...) {
            // Kept for Finish, which reports it: the document is not written with this content uncompressed.
            if (!failed_) failed_ = std::current_exception();
        }
        compressing_[i] = std::move(compressing_.back());
        compressing_.pop_back();
    }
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
    // The earlier content of this stream is replaced: a compression of it still under way is of no use.
    for (std::size_t i = 0; i < compressing_.size();) {
        if (compressing_[i].id != id) {
            ++i;
            continue;
        }
        ContentDeflateQueue::Cancel(*compressing_[i].task);
        compressing_[i] = std::move(compressing_.back());
        compressing_.pop_back();
    }
    InstallCompressed(false);
    // An earlier content of this stream still waiting is replaced without having been compressed; the
    // others that nothing else holds any more are compressed now, beside the run.
    for (std::size_t i = 0; i < waiting_.size();) {
        const bool replaced = waiting_[i].id == id;
        if (!replaced && !waiting_[i].bytes->HeldOnlyHere()) {
            ++i;
            continue;
        }
        if (!replaced) Compress(waiting_[i], false);
        waiting_[i] = std::move(waiting_.back());
        waiting_.pop_back();
    }
    // A form's dictionary (/BBox, /Matrix, /Resources...) stays: only its data and filter change.
    auto bytes = std::make_shared<WaitingBytes>(std::move(content));
    stream.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    waiting_.push_back({id, stream, std::move(bytes)});
}

void ContentStorage::Finish() {
    // What the queue takes is compressed on its thread while this one compresses the rest; only a storage
    // that already handed contents to the queue hands it more (one that stores a single content does it
    // all here).
    const bool here = !handedOver_;
    while (!waiting_.empty()) {
        Compress(waiting_.back(), here);
        waiting_.pop_back();
    }
    InstallCompressed(true);
    if (failed_) {
        const std::exception_ptr failed = std::exchange(failed_, nullptr);
        std::rethrow_exception(failed);
    }
}

}  // namespace pdfengine
