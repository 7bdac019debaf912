#include "pdfengine/document/descriptor_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include "platform/file_descriptor.h"

namespace pdfengine {

namespace {

// Large enough that reading a document sequentially takes few system calls, small enough that a handful
// of open documents go unnoticed in memory.
constexpr size_t kWindowBytes = 64u << 10;

}  // namespace

DescriptorInput::DescriptorInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    window_.resize(kWindowBytes);
}

DescriptorInput::~DescriptorInput() {
    ::close(fd_);
}

size_t DescriptorInput::ReadAt(char* buffer, size_t length, qpdf_offset_t offset) {
    const ssize_t got = ReadAllAt(fd_, buffer, length, static_cast<off_t>(offset));
    if (got < 0) throw QPDFExc(qpdf_e_system, name_, "", offset, "read " + std::to_string(length) + " bytes");
    return static_cast<size_t>(got);
}

bool DescriptorInput::Fill(qpdf_offset_t offset) {
    windowStart_ = offset;
    windowLength_ = ReadAt(window_.data(), window_.size(), offset);
    return windowLength_ > 0;
}

qpdf_offset_t DescriptorInput::EndOfFile() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw QPDFSystemError(name_ + ": seek to the end", errno);
    return static_cast<qpdf_offset_t>(info.st_size);
}

size_t DescriptorInput::read(char* buffer, size_t length) {
    last_offset = position_;
    size_t done = 0;
    while (done < length) {
        if (position_ >= windowStart_ &&
            position_ < windowStart_ + static_cast<qpdf_offset_t>(windowLength_)) {
            const size_t from = static_cast<size_t>(position_ - windowStart_);
            const size_t count = std::min(length - done, windowLength_ - from);
            std::memcpy(buffer + done, window_.data() + from, count);
            done += count;
            position_ += static_cast<qpdf_offset_t>(count);
        } else if (length - done >= window_.size()) {
            // A large read goes straight to the caller's buffer.
            const size_t got = ReadAt(buffer + done, length - done, position_);
            done += got;
            position_ += static_cast<qpdf_offset_t>(got);
            break;
        } else if (!Fill(position_)) {
            break;
        }
    }
    if (done == 0 && length > 0) {
        // At (or past) the end: the position goes to the end, as a stream's does.
        position_ = EndOfFile();
        last_offset = position_;
    }
    return done;
}

void DescriptorInput::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR) base = position_;
    if (whence == SEEK_END) base = EndOfFile();
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        throw QPDFSystemError(name_ + ": seek", EINVAL);
    if (offset < -base) throw QPDFSystemError(name_ + ": seek to offset " + std::to_string(offset), EINVAL);
    position_ = base + offset;
}

void DescriptorInput::unreadCh(char) {
    if (position_ > 0) --position_;
}

qpdf_offset_t DescriptorInput::findAndSkipNextEOL() {
    // The first end of line from here: its offset is the result, and the position moves past it and every
    // \r and \n that follow. Without one, the result and the position are the end of the file.
    for (;;) {
        const bool inWindow =
            position_ >= windowStart_ && position_ < windowStart_ + static_cast<qpdf_offset_t>(windowLength_);
        if (!inWindow && !Fill(position_)) {
            char ch;
            read(&ch, 1);  // at the end: moves there as a read does
            return position_;
        }
        const char* from = window_.data() + (position_ - windowStart_);
        const char* end = window_.data() + windowLength_;
        const char* eol = std::find_if(from, end, [](char c) { return c == '\r' || c == '\n'; });
        position_ += eol - from;
        if (eol == end) continue;
        const qpdf_offset_t result = position_++;
        char ch;
        while (read(&ch, 1) == 1) {
            if (ch != '\r' && ch != '\n') {
                unreadCh(ch);
                break;
            }
        }
        return result;
    }
}

}  // namespace pdfengine
