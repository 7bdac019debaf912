// Finding a code unit in UTF-16 text several units at a time: the search passes over most of a page's text
// looking for the first unit of the search string, and compares each unit only near a hit. Texts of eight
// units or more are tested eight at a time with SSE2 where the processor has it (every x86-64 one), shorter
// texts and other processors four at a time in a 64-bit word.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The lanes of the eight units at text that hold a or b (with Two false only a), two mask bits a unit.
template <bool Two>
int HitMask(const uint16_t* text, __m128i a, __m128i b) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    __m128i hits = _mm_cmpeq_epi16(units, a);
    if constexpr (Two) hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, b));
    return _mm_movemask_epi8(hits);
}
#endif

// Finds a or b (with Two false only a) in texts, the units spread into words once for all the texts a caller
// passes over.
template <bool Two>
class UnitFinder {
  public:
    UnitFinder(uint16_t a, uint16_t b)
        : a_(a),
          b_(Two ? b : a),
          spreadA_(LowBits * a_),
          spreadB_(LowBits * b_)
#if defined(__SSE2__)
          ,
          vectorA_(_mm_set1_epi16(static_cast<short>(a_))),
          vectorB_(_mm_set1_epi16(static_cast<short>(b_)))
#endif
    {
    }

    [[gnu::always_inline]] int32_t Find(const uint16_t* text, int32_t count) const {
#if defined(__SSE2__)
        if (count >= 8) return FindEightAtATime(text, count);
#endif
        if (count >= 4) {
            int32_t i = 0;
            for (; i + 4 < count; i += 4) {
                if (HoldsEither<Two>(LoadFourUnits(text + i), spreadA_, spreadB_))
                    return FindOneByOne(text, i, i + 4, a_, b_);
            }
            if (HoldsEither<Two>(LoadFourUnits(text + count - 4), spreadA_, spreadB_))
                return FindOneByOne(text, i, count, a_, b_);
            return count;
        }
        if (count >= 2) {
            // Two or three units: the first two and the last two.
            const uint64_t word = LoadTwoUnits(text) | LoadTwoUnits(text + count - 2) << 32;
            return HoldsEither<Two>(word, spreadA_, spreadB_) ? FindOneByOne(text, 0, count, a_, b_) : count;
        }
        return FindOneByOne(text, 0, count, a_, b_);
    }

  private:
#if defined(__SSE2__)
    // Eight units at a step, the last step overlapping the one before it (whose units hold neither).
    int32_t FindEightAtATime(const uint16_t* text, int32_t count) const {
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            if (const int mask = HitMask<Two>(text + i, vectorA_, vectorB_))
                return i + __builtin_ctz(mask) / 2;
        }
        if (i == count) return count;
        if (const int mask = HitMask<Two>(text + count - 8, vectorA_, vectorB_))
            return count - 8 + __builtin_ctz(mask) / 2;
        return count;
    }
#endif

    uint16_t a_, b_;
    uint64_t spreadA_, spreadB_;
#if defined(__SSE2__)
    __m128i vectorA_, vectorB_;
#endif
};

}  // namespace unitscan

// Index of the first unit in text[0, count) that is a or b; count when there is none. Text of two units or
// more is tested a step at a time, the last step overlapping the one before it (whose units hold neither),
// and compared unit by unit only where a word holds one.
inline int32_t FindEitherUnit(const uint16_t* text, int32_t count, uint16_t a, uint16_t b) {
    return unitscan::UnitFinder<true>(a, b).Find(text, count);
}

// The same for one unit.
inline int32_t FindUnit(const uint16_t* text, int32_t count, uint16_t a) {
    return unitscan::UnitFinder<false>(a, a).Find(text, count);
}
