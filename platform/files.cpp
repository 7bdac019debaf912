#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_descriptor.h"

namespace {

// A temporary file beside the target; removed unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        path_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) path_.clear();
    }
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    bool CloseAndRenameTo(const std::string& target) {
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!closed || rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool CopyContent(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(got))) return false;
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool CopyFileReplace(const std::string& from, const std::string& to) {
    FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (source.get() < 0 || fstat(source.get(), &status) != 0 || S_ISDIR(status.st_mode)) return false;

    TemporaryFile copy{std::filesystem::path(to)};
    if (copy.fd() < 0) return false;
    if (!CopyContent(source.get(), copy.fd())) return false;
    // The copy keeps the source's permissions, as a copy of a file is expected to.
    if (fchmod(copy.fd(), status.st_mode & 0777) != 0) return false;
    if (fsync(copy.fd()) != 0) return false;
    return copy.CloseAndRenameTo(to);
}

bool DeleteFileAt(const std::string& path) {
    return unlink(path.c_str()) == 0;
}
