// Numbers and strings as the engine writes them into contents: the number text is what printf's "%.*f"
// gives with its trailing zeros taken off, on every kind of value.
#include "pdfengine/writing/content_operands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using pdfengine::FormatNumber;

// The number text written with printf (in a buffer that holds every double).
std::string PrintfNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    std::vector<char> buffer(400);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text = buffer.data();
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

TEST(FormatNumber, WritesTheseValuesSo) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 6, "0"},
        {-0.0, 6, "0"},
        {-0.0000001, 6, "0"},  // rounds to -0
        {12, 6, "12"},
        {100, 4, "100"},
        {100, 0, "100"},
        {-1.5, 6, "-1.5"},
        {0.125, 2, "0.12"},  // a tie rounds to even, as printf rounds it
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {1.0 / 3, 6, "0.333333"},
        {1.0 / 3, 9, "0.333333333"},
        {-1000.0 * 0.1234567, 4, "-123.4567"},
        {0.1, -1, "0.1"},  // a negative count: 6, as printf takes it
        {1e21, 6, "1000000000000000000000"},
        {std::numeric_limits<double>::infinity(), 6, "0"},
        {-std::numeric_limits<double>::infinity(), 6, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 6, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value;
}

// Whatever the magnitude: the largest doubles too, whose integer digits do not fit a short buffer.
TEST(FormatNumber, MatchesPrintfOnManyValues) {
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<double> values = {std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  1e60,
                                  -1e200,
                                  0.5,
                                  1.5,
                                  0.05,
                                  0.0005,
                                  999999.9999995,
                                  4503599627370496.5};
    for (int i = 0; i < 200000; ++i) values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Values written with few decimals, as producers write them, and halves of the last decimal.
    for (int i = -100000; i <= 100000; i += 7) {
        values.push_back(i / 1000.0);
        values.push_back((i + 0.5) / 10000.0);
    }
    // Around the largest product of a value and a power of ten that is rounded without printf's help.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        const double edge = std::ldexp(1.0, 52) / std::pow(10.0, decimals);
        for (double value = edge * (1 - 1e-15), i = 0; i < 20; ++i) {
            values.push_back(value);
            values.push_back(-value);
            value = std::nextafter(value, 2 * edge);
        }
    }
    for (const double value : values) {
        for (const int decimals : {0, 2, 4, 6, 9, 17}) {
            ASSERT_EQ(FormatNumber(value, decimals), PrintfNumber(value, decimals))
                << "value " << value << ", " << decimals << " decimals";
        }
    }
}

TEST(HexString, WritesEveryByteAsTwoDigits) {
    const auto HexString = [](std::string_view bytes) {
        std::string out;
        pdfengine::AppendHexString(out, bytes);
        return out;
    };
    EXPECT_EQ(HexString(""), "<>");
    EXPECT_EQ(HexString("Hello"), "<48656C6C6F>");
    EXPECT_EQ(HexString(std::string("\x00\xff\x0a", 3)), "<00FF0A>");
}

}  // namespace
