// Storing rewritten contents in a document: a page's in a stream of its own (a stream another page shares
// stays as it is; the stream of an earlier rewrite is reused, so no stale rewrite stays in the document),
// a form's in place. Stored contents are compressed: the one stored last waits, uncompressed, until another
// content is stored or the document is written, so that a page rewritten several times in a row is
// compressed once; no more than that one content is ever held uncompressed.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>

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

    // Stores content as owner's content (owner: a page, or a form XObject).
    void Store(QPDFObjectHandle owner, bool isPage, const std::string& content);
    // Compresses the content that waits (before the document is written).
    void Finish();

  private:
    QPDF& pdf_;
    std::set<QPDFObjGen> rewritten_;  // page content streams made here: only their page draws them
    QPDFObjectHandle waiting_;        // the stream stored last, not compressed yet
    std::string waitingBytes_;
};

}  // namespace pdfengine
