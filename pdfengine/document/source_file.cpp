/*
 * Keeps one read-only descriptor and the file status taken at opening, and does everything else
 * through that descriptor and not through the path. Hashing, the inputs for qpdf and the change
 * check therefore all concern the file that was opened, even when the path names another one by
 * now.
 */
#include "pdfengine/document/source_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <qpdf/QPDFCryptoProvider.hh>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "pdfengine/document/descriptor_input.h"
#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

// Must directly follow the failed system call, before another call can overwrite errno.
// std::system_error derives from std::runtime_error, so callers need to catch only the latter.
[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Large enough that the system's read-ahead keeps up, small enough to go unnoticed in memory.
constexpr std::size_t kDigestChunk = 256u << 10;

}  // namespace

SourceFile::SourceFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(path);
    // The destructor does not run for an object whose constructor threw, so the descriptor is
    // closed here.
    try {
        if (::fstat(fd_, &opened_) != 0) ThrowErrno(path);
        if (S_ISDIR(opened_.st_mode)) throw std::runtime_error(path + ": is a folder, not a file");
        if (!S_ISREG(opened_.st_mode)) throw std::runtime_error(path + ": is not a regular file");
        if (Size() > kMaxDocumentBytes) {
            throw std::runtime_error(path + ": too large (the engine reads at most " +
                                     std::to_string(kMaxDocumentBytes >> 30) + " GiB)");
        }
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

SourceFile::~SourceFile() {
    ::close(fd_);
}

std::string SourceFile::Md5Hex() const {
    std::shared_ptr<QPDFCryptoImpl> md5 = QPDFCryptoProvider::getImpl();
    md5->MD5_init();
    std::vector<unsigned char> chunk(kDigestChunk);
    off_t at = 0;
    for (;;) {
        // pread takes its position as an argument and leaves the descriptor's own offset, which
        // duplicates share, where it was.
        const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), at);
        // A signal interrupted the read before it got any data: the same position is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowErrno(path_);
        if (got == 0) break;
        md5->MD5_update(chunk.data(), static_cast<std::size_t>(got));
        at += got;
    }
    md5->MD5_finalize();
    QPDFCryptoImpl::MD5_Digest digest;
    md5->MD5_digest(digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

std::shared_ptr<InputSource> SourceFile::Input() const {
    // The duplicate stays open when fd_ is closed, so an input does not depend on this object's
    // lifetime.
    const int own = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (own < 0) ThrowErrno(path_);
    return std::make_shared<DescriptorInput>(own, path_);
}

void SourceFile::CheckUnchanged() const {
    struct stat now {};
    if (::fstat(fd_, &now) != 0) ThrowErrno(path_);
    // Every write and truncation sets the modification time; renaming, linking or a change of permissions
    // (which touch only the status change time) leave the bytes as they were.
    if (now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec)
        throw std::runtime_error(path_ + " was changed while it was open, so nothing is written from it");
}

}  // namespace pdfengine
