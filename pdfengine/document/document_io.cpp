#include "pdfengine/document/document_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "pdfengine/limits.h"

namespace pdfengine {

namespace fs = std::filesystem;

namespace {

// Closes a file descriptor when it goes out of scope.
class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string ReadWholeFile(const std::string& path) {
    FdCloser file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) ThrowErrno("cannot open " + path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) ThrowErrno("cannot examine " + path);
    if (!S_ISREG(info.st_mode)) throw std::runtime_error(path + " is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxDocumentBytes) {
        throw std::runtime_error(path + " is too large");
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowErrno("cannot read " + path);
        if (got == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// The process's umask without changing it (umask(2) itself is a set-and-get that is not thread-safe).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// Permissions of the written file: those of the file it replaces, else what a newly created file gets.
mode_t TargetMode(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

void SyncFolder(const fs::path& folder) {
    FdCloser dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());  // best effort: the rename is already done
}

}  // namespace

std::unique_ptr<LoadedDocument> LoadedDocument::CreateEmpty() {
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->pdf_ = std::make_unique<QPDF>();
    doc->pdf_->setSuppressWarnings(true);
    doc->pdf_->emptyPDF();
    return doc;
}

std::unique_ptr<LoadedDocument> LoadedDocument::OpenFile(const std::string& path,
                                                         const std::string& password) {
    std::unique_ptr<LoadedDocument> doc(new LoadedDocument());
    doc->bytes_ = ReadWholeFile(path);
    doc->pdf_ = std::make_unique<QPDF>();
    doc->pdf_->setSuppressWarnings(true);
    doc->pdf_->setAttemptRecovery(true);
    // Without a password qpdf tries the empty user password, which opens most "protected" files.
    doc->pdf_->processMemoryFile(path.c_str(), doc->bytes_.data(), doc->bytes_.size(),
                                 password.empty() ? nullptr : password.c_str());
    // A document without a readable page tree is of no use: fail now rather than at the first page.
    if (!doc->pdf_->getRoot().getKey("/Pages").isDictionary())
        throw std::runtime_error(path + " has no pages");
    doc->pdf_->getAllPages();
    return doc;
}

OutputFile::OutputFile(const std::string& target) : target_(target) {
    if (target_.empty() || !target_.has_filename()) throw std::runtime_error("no output file name");
    std::error_code ec;
    // Writing through a symbolic link replaces the file it points to, not the link.
    if (fs::is_symlink(target_, ec)) target_ = fs::weakly_canonical(target_);
    if (fs::is_directory(target_, ec)) throw std::runtime_error(target + " is a folder");
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) throw std::runtime_error("no folder " + folder.string());

    // A hidden name beside the target, short enough for any file system's name limit.
    std::string stem = target_.filename().string().substr(0, 200);
    std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) ThrowErrno("cannot create a file in " + folder.string());
    temporary_ = name.data();
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void OutputFile::Commit(QPDF& pdf) {
    if (fd_ < 0 || temporary_.empty()) throw std::logic_error("output already used");
    try {
        FILE* stream = ::fdopen(fd_, "wb");
        if (stream == nullptr) ThrowErrno("cannot write " + temporary_.string());
        fd_ = -1;  // the stream owns the descriptor now
        std::unique_ptr<FILE, int (*)(FILE*)> file(stream, &std::fclose);

        QPDFWriter writer(pdf, target_.c_str(), file.get(), false);
        writer.setDecodeLevel(qpdf_dl_none);  // unchanged streams are copied raw
        writer.setCompressStreams(true);      // streams without a filter (new contents) get Flate
        // Deterministic IDs make equal input give equal output; qpdf cannot combine them with encryption.
        writer.setDeterministicID(!pdf.isEncrypted());
        writer.write();

        if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
            ThrowErrno("cannot write " + target_.string());
        if (::fchmod(::fileno(file.get()), TargetMode(target_)) != 0) ThrowErrno("cannot set permissions");
        if (::fsync(::fileno(file.get())) != 0) ThrowErrno("cannot sync " + target_.string());
        if (std::fclose(file.release()) != 0) ThrowErrno("cannot close " + target_.string());
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            ThrowErrno("cannot replace " + target_.string());
        temporary_.clear();
    } catch (...) {
        Discard();
        throw;
    }
    fs::path folder = target_.parent_path();
    SyncFolder(folder.empty() ? fs::path(".") : folder);
}

}  // namespace pdfengine
