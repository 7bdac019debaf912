#include "pdfengine/document/document_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <new>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pdfengine/document/open_budget.h"
#include "pdfengine/document/source_file.h"
#include "pdfengine/limits.h"
#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/signal_free_thread.h"

namespace pdfengine {

namespace fs = std::filesystem;

namespace {

// The user knows the output by its target: a failure to write it names the target and the system's words
// ("/x/out.pdf: No space left on device").
[[noreturn]] void ThrowAboutTarget(const fs::path& target, const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    throw std::runtime_error(target.string() + ": " +
                             (system != nullptr ? system->code().message() : std::string(error.what())));
}

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The written document, passed to a file descriptor in large blocks. The writer finishes its output after
// every stream it writes, which would flush a stdio stream each time (a system call a stream); the bytes
// need to be out only once the whole document is written, so finish writes nothing and Flush does.
class DescriptorOutput final : public Pipeline {
  public:
    DescriptorOutput(int fd, const fs::path& target) : Pipeline("output", nullptr), fd_(fd), target_(target) {
        buffer_.reserve(kBlockBytes);
    }

    void write(unsigned char const* data, std::size_t length) override {
        if (buffer_.size() + length > kBlockBytes) {
            Flush();
            if (length >= kBlockBytes) {
                WriteAll(data, length);
                return;
            }
        }
        buffer_.insert(buffer_.end(), data, data + length);
    }
    void finish() override {}

    void Flush() {
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kBlockBytes = 64u << 10;

    void WriteAll(const unsigned char* data, std::size_t length) {
        if (!::WriteAll(fd_, reinterpret_cast<const char*>(data), length))
            ThrowErrno("cannot write " + target_.string());
    }

    int fd_;
    const fs::path& target_;
    std::vector<unsigned char> buffer_;
};

}  // namespace

LoadedDocument::LoadedDocument() = default;
LoadedDocument::~LoadedDocument() = default;

std::unique_ptr<LoadedDocument> LoadedDocument::CreateEmpty() {
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->pdf_ = std::make_unique<QPDF>();
    doc->pdf_->setSuppressWarnings(true);
    doc->pdf_->emptyPDF();
    return doc;
}

std::unique_ptr<LoadedDocument> LoadedDocument::OpenFile(const std::string& path, const std::string& password,
                                                         const std::string& expectedMd5) {
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->source_ = std::make_unique<SourceFile>(path);
    if (expectedMd5.empty()) {
        doc->Open(doc->source_->Input(), doc->source_->Size(), path, password);
        return doc;
    }
    // The file is hashed beside the parse (each reads it at positions of its own), so that the open takes
    // the longer of the two rather than both. The digest decides first: a file that differs fails as such
    // whatever else is wrong with it, and what was parsed of it goes with doc.
    const SourceFile& source = *doc->source_;
    std::string digest;
    std::exception_ptr hashing;
    std::thread hasher;
    try {
        hasher = SignalFreeThread([&] {
            try {
                digest = source.Md5Hex();
            } catch (...) {
                hashing = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        digest = source.Md5Hex();  // no thread to be had: hashed first
    }
    std::exception_ptr opening;
    try {
        doc->Open(doc->source_->Input(), doc->source_->Size(), path, password);
    } catch (...) {
        opening = std::current_exception();
    }
    if (hasher.joinable()) hasher.join();
    if (hashing) std::rethrow_exception(hashing);
    if (digest != expectedMd5) throw DigestMismatch(path + ": is not the PDF expected (its digest differs)");
    if (opening) std::rethrow_exception(opening);
    return doc;
}

std::unique_ptr<LoadedDocument> LoadedDocument::OpenBytes(std::string bytes, const std::string& name,
                                                          const std::string& password) {
    if (bytes.size() > kMaxDocumentBytes) throw std::runtime_error(name + " is too large");
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->bytes_ = std::move(bytes);
    doc->OpenInMemory(doc->bytes_, name, password);
    return doc;
}

std::unique_ptr<LoadedDocument> LoadedDocument::OpenSharedBytes(std::string_view bytes,
                                                                const std::string& name,
                                                                const std::string& password) {
    if (bytes.size() > kMaxDocumentBytes) throw std::runtime_error(name + " is too large");
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->OpenInMemory(bytes, name, password);
    return doc;
}

void LoadedDocument::OpenInMemory(std::string_view bytes, const std::string& name,
                                  const std::string& password) {
    // A Buffer made over memory does not own it, and qpdf only ever reads an input source.
    auto* memory = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    auto input = std::make_shared<BufferInputSource>(name, new Buffer(memory, bytes.size()), true);
    Open(input, bytes.size(), name, password);
}

void LoadedDocument::Open(std::shared_ptr<InputSource> source, std::uint64_t size, const std::string& name,
                          const std::string& password) {
    pdf_ = std::make_unique<QPDF>();
    pdf_->setSuppressWarnings(true);
    pdf_->setAttemptRecovery(true);
    // Opening (repairs included) is read through a budget of work; the page tree is part of the opening.
    auto input = std::make_shared<BudgetedInput>(std::move(source), size);
    input->Watch(pdf_.get());
    // Without a password qpdf tries the empty user password, which opens most "protected" files.
    pdf_->processInputSource(input, password.empty() ? nullptr : password.c_str());
    if (!input->Exceeded().empty()) throw std::runtime_error(input->Exceeded());
    // A document without a readable page tree is of no use: fail now rather than at the first page.
    if (!pdf_->getRoot().getKey("/Pages").isDictionary()) throw std::runtime_error(name + ": has no pages");
    pdf_->getAllPages();
    if (!input->Exceeded().empty()) throw std::runtime_error(input->Exceeded());
    input->Disarm();
}

void LoadedDocument::CheckSourceUnchanged() const {
    if (source_) source_->CheckUnchanged();
}

OutputFile::OutputFile(const std::string& target) : target_(target) {
    if (target_.empty() || !target_.has_filename()) throw std::runtime_error("no output file name");
    std::error_code ec;
    // Writing through a symbolic link replaces the file it points to, not the link.
    if (fs::is_symlink(target_, ec)) target_ = fs::weakly_canonical(target_);
    if (fs::is_directory(target_, ec)) throw std::runtime_error(target + ": is a folder");
    // Only a regular file is ever replaced: a FIFO, device or socket at the path stays as it is.
    if (fs::exists(target_, ec) && !fs::is_regular_file(target_, ec))
        throw std::runtime_error(target + ": is no regular file (a FIFO, device or socket)");
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error(target + ": the folder " + folder.string() + " does not exist");
    try {
        file_ = std::make_unique<AtomicFile>(target_);
    } catch (const std::system_error& error) {
        ThrowAboutTarget(target_, error);
    }
}

OutputFile::~OutputFile() = default;

void OutputFile::Commit(LoadedDocument& document) {
    if (!file_) throw std::logic_error("output already used");
    QPDF& pdf = document.Pdf();
    std::unique_ptr<AtomicFile> file = std::move(file_);
    try {
        // Written to the AtomicFile's descriptor, which stays the AtomicFile's to commit.
        DescriptorOutput out(file->fd(), target_);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&out);
        writer.setDecodeLevel(qpdf_dl_none);  // unchanged streams are copied raw
        writer.setCompressStreams(true);      // streams without a filter (new contents) get Flate
        // Deterministic IDs make equal input give equal output; qpdf cannot combine them with encryption.
        writer.setDeterministicID(!pdf.isEncrypted());
        writer.write();
        out.Flush();
        // Unchanged streams were copied from the source file as it is now: they belong to the document
        // opened only when the file is as it was then.
        document.CheckSourceUnchanged();
        file->Commit(AtomicFile::ModeFor(target_));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        ThrowAboutTarget(target_, error);
    }
}

}  // namespace pdfengine
