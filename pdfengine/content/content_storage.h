// Storing rewritten contents in a document: a page's in a stream of its own (a stream another page shares
// stays as it is; the stream of an earlier rewrite is reused, so no stale rewrite stays in the document),
// a form's in place. Stored contents are compressed, each as seldom as can be without holding bytes for
// it: a content waits uncompressed while the engine keeps the very same bytes anyway (the content cache
// keeps what a rewritten content reads as, its bytes included), so that a page rewritten again later is
// compressed once, for its last rewrite; the content stored last waits until the next is stored. While a
// content waits its stream reads the bytes themselves: no copy of them is made. A stored content that
// nothing else holds is compressed from the next Store on: by the thread that compresses beside the run
// (content_deflate_queue.h), or there and then when that thread has enough to do. Its stream reads the
// compressed bytes from then on (waiting for them when read before they are there), and they are installed
// in it at a later Store. Finish compresses every content left and installs them all.
#pragma once

#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <vector>

#include "pdfengine/content/content_deflate_queue.h"

namespace pdfengine {

// The compression level of rewritten contents: libdeflate's fastest. Content streams are text that packs
// to about a tenth at it, some 10% larger than at zlib's default level in a third of the time (and in a
// third fewer instructions than zlib's fastest level, whose output is a little larger still).
inline constexpr int kContentCompressionLevel = 1;

// Compresses bytes in the zlib format (what /FlateDecode reads) at kContentCompressionLevel.
std::string DeflateContent(const std::string& bytes);

class ContentStorage {
  public:
    using Compressor = ContentDeflateQueue::Compressor;
    // compress: how contents are compressed (DeflateContent; another one only in tests).
    explicit ContentStorage(QPDF& pdf, Compressor compress = &DeflateContent);
    ~ContentStorage();
    ContentStorage(const ContentStorage&) = delete;
    ContentStorage& operator=(const ContentStorage&) = delete;

    // Stores content as owner's content (owner: a page, or a form XObject). The bytes must not change
    // while anyone holds them.
    void Store(QPDFObjectHandle owner, bool isPage, std::shared_ptr<const std::string> content);
    // Compresses every content that waits and installs it (before the document is written). Throws what a
    // compression threw, here or beside the run, since the last Finish.
    void Finish();

  private:
    class WaitingBytes;
    class CompressedBytes;
    struct Waiting {
        QPDFObjGen id;
        QPDFObjectHandle stream;
        std::shared_ptr<WaitingBytes> bytes;
    };
    struct Compressing {
        QPDFObjGen id;
        QPDFObjectHandle stream;
        std::shared_ptr<ContentDeflateQueue::Task> task;
    };
    static void Install(QPDFObjectHandle stream, std::string compressed);
    // Hands the content to the queue, or compresses it here (here, or when the queue is full).
    void Compress(const Waiting& waiting, bool here);
    // Installs the compressions that are done (all of them, waiting for each, with waitForAll).
    void InstallCompressed(bool waitForAll);

    QPDF& pdf_;
    Compressor compress_;
    std::set<QPDFObjGen> rewritten_;        // page content streams made here: only their page draws them
    std::vector<Waiting> waiting_;          // streams whose content is not compressed yet
    std::vector<Compressing> compressing_;  // streams whose content is being compressed beside the run
    std::exception_ptr failed_;             // what a compression beside the run threw, for Finish
    ContentDeflateQueue::User user_;
    bool handedOver_ = false;  // whether a content was handed to the queue
};

}  // namespace pdfengine
