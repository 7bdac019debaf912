#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "digest/md5.h"
#include "platform/file_descriptor.h"

namespace {

// A read-only view of a whole file; unmapped when it goes.
class MappedView {
  public:
    MappedView(int fd, size_t length)
        : data_(mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0)), length_(length) {}
    ~MappedView() {
        if (data_ != MAP_FAILED) munmap(data_, length_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    bool valid() const { return data_ != MAP_FAILED; }
    const uint8_t* data() const { return static_cast<const uint8_t*>(data_); }
    size_t length() const { return length_; }

  private:
    void* data_;
    size_t length_;
};

// DigestUpdate takes a 32-bit length: a larger view goes in pieces, so that it is hashed whole.
constexpr size_t kLargestUpdate = size_t{1} << 30;

void UpdateInPieces(DigestContext& context, const uint8_t* data, size_t length) {
    for (size_t offset = 0; offset < length; offset += kLargestUpdate) {
        const size_t piece = std::min(kLargestUpdate, length - offset);
        DigestUpdate(context, data + offset, static_cast<uint32_t>(piece));
    }
}

}  // namespace

Digest BytesDigest(const void* data, size_t length) {
    DigestContext context;
    DigestInit(context);
    UpdateInPieces(context, static_cast<const uint8_t*>(data), length);
    return DigestFinal(context);
}

Digest FileDigest(const std::string& path) {
    DigestContext context;
    DigestInit(context);

    // Never blocks: a FIFO at the path opens at once, then fails to map like any other non-file.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (file.get() >= 0 && fstat(file.get(), &status) == 0 && status.st_size > 0 &&
        static_cast<uintmax_t>(status.st_size) <= std::numeric_limits<size_t>::max()) {
        MappedView view(file.get(), static_cast<size_t>(status.st_size));
        if (view.valid()) {
            madvise(const_cast<uint8_t*>(view.data()), view.length(), MADV_SEQUENTIAL);
            UpdateInPieces(context, view.data(), view.length());
        }
    }
    return DigestFinal(context);
}
