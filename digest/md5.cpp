#include "digest/md5.h"

#include <bit>
#include <cstring>

namespace {

// The round functions of RFC 1321, written so that the newest word (b) comes last: what depends only on c
// and d is computed while b is still being made, which shortens the chain from one step to the next.
// F = (b & c) | (~b & d), G = (b & d) | (c & ~d) (two disjoint terms, so their sum), H = b ^ c ^ d,
// I = c ^ (b | ~d).
constexpr uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s), with a + x + t added first (it does not wait for b).
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    a += d ^ (b & (c ^ d));
    a = b + RotateLeft(a, s);
}
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    a += c & ~d;
    a += b & d;
    a = b + RotateLeft(a, s);
}
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    a += b ^ (c ^ d);
    a = b + RotateLeft(a, s);
}
inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    a += c ^ (b | ~d);
    a = b + RotateLeft(a, s);
}

// A little-endian word at any alignment: one load on little-endian processors.
inline uint32_t LoadLittleEndian(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

void StoreLittleEndian(uint32_t value, uint8_t* p) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    StepF(a, b, c, d, x[0], 7, 0xd76aa478);
    StepF(d, a, b, c, x[1], 12, 0xe8c7b756);
    StepF(c, d, a, b, x[2], 17, 0x242070db);
    StepF(b, c, d, a, x[3], 22, 0xc1bdceee);
    StepF(a, b, c, d, x[4], 7, 0xf57c0faf);
    StepF(d, a, b, c, x[5], 12, 0x4787c62a);
    StepF(c, d, a, b, x[6], 17, 0xa8304613);
    StepF(b, c, d, a, x[7], 22, 0xfd469501);
    StepF(a, b, c, d, x[8], 7, 0x698098d8);
    StepF(d, a, b, c, x[9], 12, 0x8b44f7af);
    StepF(c, d, a, b, x[10], 17, 0xffff5bb1);
    StepF(b, c, d, a, x[11], 22, 0x895cd7be);
    StepF(a, b, c, d, x[12], 7, 0x6b901122);
    StepF(d, a, b, c, x[13], 12, 0xfd987193);
    StepF(c, d, a, b, x[14], 17, 0xa679438e);
    StepF(b, c, d, a, x[15], 22, 0x49b40821);

    StepG(a, b, c, d, x[1], 5, 0xf61e2562);
    StepG(d, a, b, c, x[6], 9, 0xc040b340);
    StepG(c, d, a, b, x[11], 14, 0x265e5a51);
    StepG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    StepG(a, b, c, d, x[5], 5, 0xd62f105d);
    StepG(d, a, b, c, x[10], 9, 0x02441453);
    StepG(c, d, a, b, x[15], 14, 0xd8a1e681);
    StepG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    StepG(a, b, c, d, x[9], 5, 0x21e1cde6);
    StepG(d, a, b, c, x[14], 9, 0xc33707d6);
    StepG(c, d, a, b, x[3], 14, 0xf4d50d87);
    StepG(b, c, d, a, x[8], 20, 0x455a14ed);
    StepG(a, b, c, d, x[13], 5, 0xa9e3e905);
    StepG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    StepG(c, d, a, b, x[7], 14, 0x676f02d9);
    StepG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    StepH(a, b, c, d, x[5], 4, 0xfffa3942);
    StepH(d, a, b, c, x[8], 11, 0x8771f681);
    StepH(c, d, a, b, x[11], 16, 0x6d9d6122);
    StepH(b, c, d, a, x[14], 23, 0xfde5380c);
    StepH(a, b, c, d, x[1], 4, 0xa4beea44);
    StepH(d, a, b, c, x[4], 11, 0x4bdecfa9);
    StepH(c, d, a, b, x[7], 16, 0xf6bb4b60);
    StepH(b, c, d, a, x[10], 23, 0xbebfbc70);
    StepH(a, b, c, d, x[13], 4, 0x289b7ec6);
    StepH(d, a, b, c, x[0], 11, 0xeaa127fa);
    StepH(c, d, a, b, x[3], 16, 0xd4ef3085);
    StepH(b, c, d, a, x[6], 23, 0x04881d05);
    StepH(a, b, c, d, x[9], 4, 0xd9d4d039);
    StepH(d, a, b, c, x[12], 11, 0xe6db99e5);
    StepH(c, d, a, b, x[15], 16, 0x1fa27cf8);
    StepH(b, c, d, a, x[2], 23, 0xc4ac5665);

    StepI(a, b, c, d, x[0], 6, 0xf4292244);
    StepI(d, a, b, c, x[7], 10, 0x432aff97);
    StepI(c, d, a, b, x[14], 15, 0xab9423a7);
    StepI(b, c, d, a, x[5], 21, 0xfc93a039);
    StepI(a, b, c, d, x[12], 6, 0x655b59c3);
    StepI(d, a, b, c, x[3], 10, 0x8f0ccc92);
    StepI(c, d, a, b, x[10], 15, 0xffeff47d);
    StepI(b, c, d, a, x[1], 21, 0x85845dd1);
    StepI(a, b, c, d, x[8], 6, 0x6fa87e4f);
    StepI(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    StepI(c, d, a, b, x[6], 15, 0xa3014314);
    StepI(b, c, d, a, x[13], 21, 0x4e0811a1);
    StepI(a, b, c, d, x[4], 6, 0xf7537e82);
    StepI(d, a, b, c, x[11], 10, 0xbd3af235);
    StepI(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    StepI(b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void DigestInit(DigestContext& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count[0] = context.count[1] = 0;
    std::memset(context.buffer, 0, sizeof context.buffer);
}

void DigestUpdate(DigestContext& context, const void* data, uint32_t length) {
    if (length == 0) return;
    const auto* input = static_cast<const uint8_t*>(data);
    uint32_t used = (context.count[0] >> 3) & 0x3F;  // bytes already waiting in the buffer

    // The 64-bit bit count, kept in two words: add length * 8 with the carry into the high word.
    const uint32_t lowBits = length << 3;
    context.count[0] += lowBits;
    if (context.count[0] < lowBits) ++context.count[1];
    context.count[1] += length >> 29;

    uint32_t offset = 0;
    const uint32_t room = 64 - used;
    if (length >= room) {
        std::memcpy(context.buffer + used, input, room);
        Transform(context.state, context.buffer);
        for (offset = room; length - offset >= 64; offset += 64) Transform(context.state, input + offset);
        used = 0;
    }
    std::memcpy(context.buffer + used, input + offset, length - offset);
}

Digest DigestFinal(DigestContext& context) {
    uint8_t bits[8];
    StoreLittleEndian(context.count[0], bits);
    StoreLittleEndian(context.count[1], bits + 4);

    // One 0x80 byte, zeros up to 56 bytes modulo 64, then the bit count.
    static const uint8_t padding[64] = {0x80};
    const uint32_t used = (context.count[0] >> 3) & 0x3F;
    DigestUpdate(context, padding, used < 56 ? 56 - used : 120 - used);
    DigestUpdate(context, bits, 8);

    Digest digest;
    for (int i = 0; i < 4; ++i) StoreLittleEndian(context.state[i], digest.data() + 4 * i);
    std::memset(&context, 0, sizeof context);
    return digest;
}

std::string DigestToHex(const Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}
