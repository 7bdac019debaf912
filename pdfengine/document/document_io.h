// Opening a PDF file or bytes as a document, and writing a document so that the target is replaced only by
// a complete file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <stdexcept>
#include <string>
#include <string_view>

class AtomicFile;

namespace pdfengine {

class SourceFile;

// The file is not the one expected: its digest differs.
class DigestMismatch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A document with what it is read from: qpdf reads lazily, from the file or the bytes, so they live exactly
// as long as the QPDF.
class LoadedDocument {
  public:
    // An empty document that exists in memory only.
    static std::unique_ptr<LoadedDocument> CreateEmpty();

    // Opens the file at path (damaged files repaired by qpdf, encrypted files accepted when they open with
    // password, which may be empty). The file stays open while the document lives and is read as needed,
    // not copied into memory (see SourceFile). With an expectedMd5 that is not empty, the file's MD5 digest
    // as 32 lower-case hexadecimal digits must be exactly expectedMd5: else DigestMismatch is thrown (the
    // file is hashed while it is parsed; nothing parsed from a file that differs is kept). Throws
    // std::runtime_error when the file cannot be read, is larger than kMaxDocumentBytes, is no PDF (or has no
    // page tree), or needs another password.
    static std::unique_ptr<LoadedDocument> OpenFile(const std::string& path, const std::string& password,
                                                    const std::string& expectedMd5 = "");

    // Opens a document from bytes already in memory (copied, so the caller keeps its own); name only
    // appears in qpdf's messages. Throws like OpenFile.
    static std::unique_ptr<LoadedDocument> OpenBytes(std::string bytes, const std::string& name,
                                                     const std::string& password);

    // Opens a document from bytes read where they are, not copied: the caller keeps them unchanged and
    // readable while the document lives. Throws like OpenFile.
    static std::unique_ptr<LoadedDocument> OpenSharedBytes(std::string_view bytes, const std::string& name,
                                                           const std::string& password);

    ~LoadedDocument();
    LoadedDocument(const LoadedDocument&) = delete;
    LoadedDocument& operator=(const LoadedDocument&) = delete;

    QPDF& Pdf() { return *pdf_; }

    // Throws std::runtime_error when the file the document is read from was changed in place since it was
    // opened (what is read of it now may not be what was opened). Documents in memory never change.
    void CheckSourceUnchanged() const;

  private:
    LoadedDocument();
    // Opens the document qpdf reads from input (size bytes).
    void Open(std::shared_ptr<InputSource> input, std::uint64_t size, const std::string& name,
              const std::string& password);
    // Opens the document held in bytes, which outlive it.
    void OpenInMemory(std::string_view bytes, const std::string& name, const std::string& password);

    // What qpdf reads from must outlive pdf_ (declared first, destroyed last).
    std::string bytes_;
    std::unique_ptr<SourceFile> source_;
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

    // Writes the document (streams that were not changed are copied raw) to the temporary file, syncs it and
    // renames it over the target, unless the file the document is read from was changed meanwhile. Throws
    // on any failure; the target is then untouched and the temporary file gone.
    void Commit(LoadedDocument& document);

    const std::filesystem::path& Target() const { return target_; }

  private:
    std::filesystem::path target_;
    std::unique_ptr<AtomicFile> file_;  // null once committed (or given up)
};

}  // namespace pdfengine
