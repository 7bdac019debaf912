// Storing rewritten contents in a document: a page's in a stream of its own (a stream another page shares
// stays as it is; the stream of an earlier rewrite is reused, so no stale rewrite stays in the document),
// a form's in place. Stored contents are compressed, each as seldom as can be without holding bytes for
// it: a content waits uncompressed while the engine keeps the very same bytes anyway (the content cache
// keeps what a rewritten content reads as, its bytes included), so that a page rewritten again later is
// compressed once, for its last rewrite; the content stored last waits until the next is stored. A stored
// content that nothing else holds is compressed at the next Store, and Finish compresses every one. While
// a content waits its stream reads the bytes themselves: no copy of them is made.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <vector>

namespace pdfengine {

// The compression level of rewritten contents: libdeflate's fastest. Content streams are text that packs
// to about a tenth at it, some 10% larger than at zlib's default level in a third of the time (and in a
// third fewer instructions than zlib's fastest level, whose output is a little larger still).
inline constexpr int kContentCompressionLevel = 1;

// Compresses bytes in the zlib format (what /FlateDecode reads) at kContentCompressionLevel.
std::string DeflateContent(const std::string& bytes);

class ContentStorage {
  public:
    explicit ContentStorage(QPDF& pdf) : pdf_(pdf) {}
    ContentStorage(const ContentStorage&) = delete;
    ContentStorage& operator=(const ContentStorage&) = delete;

    // Stores content as owner's content (owner: a page, or a form XObject). The bytes must not change
    // while anyone holds them.
    void Store(QPDFObjectHandle owner, bool isPage, std::shared_ptr<const std::string> content);
    // Compresses every content that waits (before the document is written).
    void Finish();

  private:
    class WaitingBytes;
    struct Waiting {
        QPDFObjGen id;
        QPDFObjectHandle stream;
        std::shared_ptr<WaitingBytes> bytes;
    };
    static void Compress(const Waiting& waiting);

    QPDF& pdf_;
    std::set<QPDFObjGen> rewritten_;  // page content streams made here: only their page draws them
    std::vector<Waiting> waiting_;    // streams whose content is not compressed yet
};

}  // namespace pdfengine
