#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "digest/md5.h"
#include "platform/file_descriptor.h"

namespace {

// Large enough that system calls cost little beside the hashing, small enough to stay in the processor's
// caches between the read and the hashing.
constexpr size_t kChunkBytes = size_t{64} << 10;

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

    // Never blocks: a FIFO at the path opens at once, and only a regular file is read.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return DigestFinal(context);
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The size the file has now is hashed, read a chunk at a time: memory stays small whatever its size.
    std::vector<uint8_t> chunk(kChunkBytes);
    uintmax_t left = static_cast<uintmax_t>(status.st_size);
    while (left > 0) {
        const ssize_t got =
            read(file.get(), chunk.data(), static_cast<size_t>(std::min<uintmax_t>(left, kChunkBytes)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the file became shorter, or cannot be read further: what was read counts
        DigestUpdate(context, chunk.data(), static_cast<uint32_t>(got));
        left -= static_cast<uintmax_t>(got);
    }
    return DigestFinal(context);
}
