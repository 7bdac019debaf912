// FindEitherUnit and FindUnit against a plain one-unit-at-a-time search, over every length and position
// that the eight- and four-unit steps, the last overlapping step and the short texts' two-unit halves can
// meet.
#include "textedit/unit_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// FindUnit where both units are one, as the search calls it.
int32_t Find(const std::vector<uint16_t>& text, uint16_t a, uint16_t b) {
    const auto count = static_cast<int32_t>(text.size());
    return a == b ? FindUnit(text.data(), count, a) : FindEitherUnit(text.data(), count, a, b);
}

int32_t FindPlainly(const std::vector<uint16_t>& text, uint16_t a, uint16_t b) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == a || text[i] == b) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(text.size());
}

TEST(UnitScanTest, FindsTheFirstOfEitherUnitAtEveryPosition) {
    struct Case {
        const char* what;
        uint16_t a, b;
        uint16_t filler;  // the unit every other position holds
    } cases[] = {
        {"one unit in letters", u'O', u'O', u'x'},
        {"space or no-break space", u' ', 0x00A0, u'a'},
        {"hyphen or soft hyphen", u'-', 0x00AD, u'.'},
        // Lanes one above or below the unit: a borrow from the next lane must not make a hit.
        {"neighbour units", 0x0100, 0x0100, 0x0101},
        {"units with the high bit", 0x8000, 0xFFFF, 0x7FFF},
        {"zero unit", 0x0000, 0x0000, 0x0001},
    };
    for (const Case& c : cases) {
        for (int32_t length = 0; length <= 26; ++length) {
            const std::vector<uint16_t> plain(static_cast<size_t>(length), c.filler);
            EXPECT_EQ(Find(plain, c.a, c.b), length) << c.what << ", length " << length;
            for (int32_t at = 0; at < length; ++at) {
                for (const uint16_t unit : {c.a, c.b}) {
                    std::vector<uint16_t> text = plain;
                    text[static_cast<size_t>(at)] = unit;
                    // A second hit later on must not win over the first.
                    if (at + 2 < length) text[static_cast<size_t>(at) + 2] = c.a;
                    EXPECT_EQ(Find(text, c.a, c.b), FindPlainly(text, c.a, c.b))
                        << c.what << ", length " << length << ", at " << at;
                }
            }
        }
    }
}

}  // namespace
