// An open file descriptor that is closed when it goes, on every path out of the code that opened it, and
// reading from and writing to one.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Writes all of data to fd, retrying short and interrupted writes. False on an error.
inline bool WriteAll(int fd, const char* data, size_t length) {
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

// Reads up to length bytes at offset into data, retrying short and interrupted reads: fewer only at the
// end of the file. The count read, or -1 on an error (errno tells which).
inline ssize_t ReadAllAt(int fd, void* data, size_t length, off_t offset) {
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, bytes + done, length - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}
