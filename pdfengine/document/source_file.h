// The file a document is read from, held open for as long as the document lives. qpdf reads it where and
// when it needs to (as qpdf's own command line does), so that a document takes memory for what was parsed
// of it, not for the whole file. The file is held by its descriptor: a file renamed, deleted or replaced at
// its path (every writer of this program replaces a file by renaming a complete new one over it) leaves
// the document as it was. A file changed in place is noticed by its size and modification time, so that
// nothing is written from a document whose bytes may have changed under it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <qpdf/InputSource.hh>
#include <string>

namespace pdfengine {

class SourceFile {
  public:
    // Opens path for reading. Throws std::runtime_error when it cannot be opened, is a folder or no regular
    // file, or is larger than kMaxDocumentBytes.
    explicit SourceFile(const std::string& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const std::string& Path() const { return path_; }
    std::uint64_t Size() const { return static_cast<std::uint64_t>(opened_.st_size); }

    // The MD5 digest of the file's bytes as 32 lower-case hexadecimal digits, read through the descriptor
    // a chunk at a time. Throws std::runtime_error when the file cannot be read.
    std::string Md5Hex() const;

    // An input for qpdf reading the file (through a descriptor of its own, at positions of its own).
    std::shared_ptr<InputSource> Input() const;

    // Throws std::runtime_error when the file was changed in place since it was opened.
    void CheckUnchanged() const;

  private:
    std::string path_;
    int fd_ = -1;
    struct stat opened_ {};
};

}  // namespace pdfengine
