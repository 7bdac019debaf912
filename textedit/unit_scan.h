// Finding a code unit in UTF-16 text four units at a time: the search passes over most of a page's text
// looking for the first unit of the search string, and compares each unit only near a hit.
#pragma once

#include <cstdint>
#include <cstring>

namespace unitscan {

constexpr uint64_t LowBits = 0x0001000100010001ULL;
constexpr uint64_t HighBits = 0x8000800080008000ULL;

// Whether one of the four units at text is the spread unit (a unit repeated in every 16-bit lane): the word
// XORed with it has a zero lane exactly there, and the test is non-zero exactly when some lane is zero.
inline bool HoldsUnit(const uint16_t* text, uint64_t spreadA, uint64_t spreadB) {
    uint64_t word;
    std::memcpy(&word, text, sizeof word);
    const uint64_t xa = word ^ spreadA;
    const uint64_t xb = word ^ spreadB;
    return ((((xa - LowBits) & ~xa) | ((xb - LowBits) & ~xb)) & HighBits) != 0;
}

inline int32_t FindOneByOne(const uint16_t* text, int32_t from, int32_t count, uint16_t a, uint16_t b) {
    while (from < count && text[from] != a && text[from] != b) ++from;
    return from;
}

}  // namespace unitscan

// Index of the first unit in text[0, count) that is a or b (they may be the same); count when there is
// none.
inline int32_t FindEitherUnit(const uint16_t* text, int32_t count, uint16_t a, uint16_t b) {
    using namespace unitscan;
    if (count < 4) return FindOneByOne(text, 0, count, a, b);
    const uint64_t spreadA = LowBits * a;
    const uint64_t spreadB = LowBits * b;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        if (HoldsUnit(text + i, spreadA, spreadB)) return FindOneByOne(text, i, i + 4, a, b);
    }
    // The last units, read as the four that end the text (those before i hold neither).
    if (i < count && HoldsUnit(text + count - 4, spreadA, spreadB)) return FindOneByOne(text, i, count, a, b);
    return count;
}
