// qpdf's input from an open file descriptor, read with pread through a window of its own. qpdf reads a
// document in many small pieces, seeking back and forth between them (every token it parses ends with a
// seek); a stdio stream turns most of those into an lseek and a read of the system. Here a seek only moves
// a position, and a read that falls inside the window copies from memory.
#pragma once

#include <cstddef>
#include <qpdf/InputSource.hh>
#include <string>
#include <vector>

namespace pdfengine {

class DescriptorInput final : public InputSource {
  public:
    // Reads fd (taken over: closed with the input) under name, the name qpdf's messages give the file.
    DescriptorInput(int fd, std::string name);
    ~DescriptorInput() override;
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;

    // As qpdf's own file input answers them: read fills the buffer up to length unless the file ends, and
    // an empty read at the end leaves the position at the end; a seek before the start throws.
    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

  private:
    // Reads the window starting at offset; false at the end of the file.
    bool Fill(qpdf_offset_t offset);
    // pread of up to length bytes at offset, retried when interrupted; throws qpdf's error when it fails.
    size_t ReadAt(char* buffer, size_t length, qpdf_offset_t offset);
    qpdf_offset_t EndOfFile() const;

    int fd_;
    std::string name_;
    qpdf_offset_t position_ = 0;
    std::vector<char> window_;
    qpdf_offset_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

}  // namespace pdfengine
