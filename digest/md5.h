// MD5 (RFC 1321) and the digest of a whole file as 32 lower-case hexadecimal characters: the text the
// variables file holds to prove that it was made for this very PDF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Digest = std::array<uint8_t, 16>;

// The running state of one digest, as in RFC 1321's reference implementation.
struct DigestContext {
    uint32_t state[4];
    uint32_t count[2];   // bits fed so far, low word first
    uint8_t buffer[64];  // an incomplete block
};

void DigestInit(DigestContext& context);
void DigestUpdate(DigestContext& context, const void* data, uint32_t length);
// The digest of everything fed; the context is zeroed afterwards.
Digest DigestFinal(DigestContext& context);

// The digest of the file's bytes, read a chunk at a time (a file of any size takes little memory). Whatever
// is no regular file or cannot be opened (no file, an unreadable or empty file, a folder, a FIFO) gives the
// digest of the empty message.
Digest FileDigest(const std::string& path);

// The digest of bytes held in memory (of any length).
Digest BytesDigest(const void* data, size_t length);

std::string DigestToHex(const Digest& digest);
