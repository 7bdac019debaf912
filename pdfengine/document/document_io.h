// Reading a PDF file into memory and writing a document so that the target is replaced only by a complete
// file.
#pragma once

#include <filesystem>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>

class AtomicFile;

namespace pdfengine {

// A document with the bytes it was read from: qpdf reads lazily from the buffer, so the buffer lives
// exactly as long as the QPDF.
class LoadedDocument {
  public:
    // An empty document that exists in memory only.
    static std::unique_ptr<LoadedDocument> CreateEmpty();

    // Reads the whole file and opens it (damaged files repaired by qpdf, encrypted files accepted when they
    // open with password, which may be empty). Throws std::runtime_error when the file cannot be read, is
    // larger than kMaxDocumentBytes, is no PDF (or has no page tree), or needs another password.
    static std::unique_ptr<LoadedDocument> OpenFile(const std::string& path, const std::string& password);

    // Opens a document from bytes already in memory (copied, so the caller keeps its own); name only
    // appears in qpdf's messages. Throws like OpenFile.
    static std::unique_ptr<LoadedDocument> OpenBytes(std::string bytes, const std::string& name,
                                                     const std::string& password);

    QPDF& Pdf() { return *pdf_; }

  private:
    LoadedDocument() = default;
    std::string bytes_;  // must outlive pdf_ (declared first, destroyed last)
    std::unique_ptr<QPDF> pdf_;
};

// The output of a document: a temporary file created beside the target when the output is opened, renamed
// over the target only once the whole document was written to it. Destroying an output that was not
// committed removes the temporary file.
class OutputFile {
  public:
    // Throws std::runtime_error when the target cannot be created (folder missing or not writable) or when
    // something that is not a regular file exists at the path (a folder, FIFO, device or socket).
    explicit OutputFile(const std::string& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes pdf (streams that were not changed are copied raw) to the temporary file, syncs it and renames
    // it over the target. Throws on any failure; the target is then untouched and the temporary file gone.
    void Commit(QPDF& pdf);

    const std::filesystem::path& Target() const { return target_; }

  private:
    std::filesystem::path target_;
    std::unique_ptr<AtomicFile> file_;  // null once committed (or given up)
};

}  // namespace pdfengine
