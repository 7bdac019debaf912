// Finding a code unit in UTF-16 text four units at a time: the search passes over most of a page's text
// looking for the first unit of the search string, and compares each unit only near a hit.
#pragma once

#include <cstdint>
#include <cstring>

namespace unitscan {

constexpr uint64_t LowBits = 0x0001000100010001ULL;
constexpr uint64_t HighBits = 0x8000800080008000ULL;

// Whether one of the four units of word is the spread unit (a unit repeated in every 16-bit lane): the word
// XORed with it has a zero lane exactly there, and the test is non-zero exactly when some lane is zero.
inline bool HoldsUnit(uint64_t word, uint64_t spread) {
    const uint64_t x = word ^ spread;
    return ((x - LowBits) & ~x & HighBits) != 0;
}

inline uint64_t LoadFourUnits(const uint16_t* text) {
    uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

inline uint64_t LoadTwoUnits(const uint16_t* text) {
    uint32_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

inline int32_t FindOneByOne(const uint16_t* text, int32_t from, int32_t count, uint16_t a, uint16_t b) {
    while (from < count && text[from] != a && text[from] != b) ++from;
    return from;
}

// Whether word holds one of the units spread into spreadA and spreadB; with Two false only the first counts.
template <bool Two>
bool HoldsEither(uint64_t word, uint64_t spreadA, uint64_t spreadB) {
    if constexpr (Two) {
        const uint64_t xa = word ^ spreadA;
        const uint64_t xb = word ^ spreadB;
        return ((((xa - LowBits) & ~xa) | ((xb - LowBits) & ~xb)) & HighBits) != 0;
    } else {
        return HoldsUnit(word, spreadA);
    }
}

template <bool Two>
[[gnu::always_inline]] inline int32_t FindUnits(const uint16_t* text, int32_t count, uint16_t a, uint16_t b) {
    const uint64_t spreadA = LowBits * a;
    const uint64_t spreadB = LowBits * b;
    if (count >= 4) {
        int32_t i = 0;
        for (; i + 4 < count; i += 4) {
            if (HoldsEither<Two>(LoadFourUnits(text + i), spreadA, spreadB))
                return FindOneByOne(text, i, i + 4, a, b);
        }
        if (HoldsEither<Two>(LoadFourUnits(text + count - 4), spreadA, spreadB))
            return FindOneByOne(text, i, count, a, b);
        return count;
    }
    if (count >= 2) {
        // Two or three units: the first two and the last two.
        const uint64_t word = LoadTwoUnits(text) | LoadTwoUnits(text + count - 2) << 32;
        return HoldsEither<Two>(word, spreadA, spreadB) ? FindOneByOne(text, 0, count, a, b) : count;
    }
    return FindOneByOne(text, 0, count, a, b);
}

}  // namespace unitscan

// Index of the first unit in text[0, count) that is a or b; count when there is none. Text of two units or
// more is tested a word at a time, the last word overlapping the one before it (whose units hold neither),
// and compared unit by unit only where a word holds one.
inline int32_t FindEitherUnit(const uint16_t* text, int32_t count, uint16_t a, uint16_t b) {
    return unitscan::FindUnits<true>(text, count, a, b);
}

// The same for one unit.
inline int32_t FindUnit(const uint16_t* text, int32_t count, uint16_t a) {
    return unitscan::FindUnits<false>(text, count, a, a);
}
