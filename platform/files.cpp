/*
 * Tests for, copies and deletes files, telling the caller of failure through a bool. A copy
 * streams from the source's descriptor into an AtomicFile's temporary, which only Commit moves to
 * the target. No state is kept between calls.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"

namespace {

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
    // A path whose status cannot be read counts as absent.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool CopyFileReplace(const std::string& from, const std::string& to, std::string* reason) {
    // The file a step failed on, with the system's words for it.
    auto failed = [&](const std::string& file, int error) {
        if (reason != nullptr) *reason = file + ": " + std::generic_category().message(error);
        return false;
    };
    FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (source.get() < 0 || fstat(source.get(), &status) != 0) return failed(from, errno);
    // Opening a folder read-only succeeds, so it is refused here, before a temporary file is made.
    if (S_ISDIR(status.st_mode)) return failed(from, EISDIR);

    try {
        AtomicFile copy{std::filesystem::path(to)};
        // Returning before Commit lets the destructor remove the temporary; errno is read before
        // that cleanup can change it.
        if (!CopyContent(source.get(), copy.fd())) return failed(to, errno);
        // The copy keeps the source's permissions, as a copy of a file is expected to.
        copy.Commit(status.st_mode & 0777);
        return true;
    } catch (const std::system_error& error) {
        return failed(to, error.code().value());
    }
}

bool DeleteFileAt(const std::string& path) {
    // For a symbolic link this removes the link, not the file it points to.
    return unlink(path.c_str()) == 0;
}
