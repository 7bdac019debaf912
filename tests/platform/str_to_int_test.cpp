/*
 * Pins down which texts StrToInt accepts, the values they give, and the exact error for the rest.
 * Decimal and hexadecimal differ at the upper end: decimal stops at INT_MAX, while hexadecimal may
 * use all 32 bits.
 */
#include "platform/str_to_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/app_error.h"

namespace {

TEST(StrToIntTest, AcceptedTexts) {
    struct Case {
        std::string text;
        int32_t value;
    };
    // Leading zeros do not count towards the hexadecimal limit: sixteen digits ending in FF give
    // 255, whereas $100000000 among the rejected texts needs 33 bits.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {" 12", 12},
        {" \t5", 5},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {"$ff", 255},
        {"$FF", 255},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-0x1F", -31},
        {"+$10", 16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1},  // hexadecimal takes the 32-bit two's complement
        {"0x80000000", INT_MIN},
        {"$00000000000000FF", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToIntTest, RejectedTextsRaiseTheConversionMessage) {
    const std::string cases[] = {
        "",
        " ",
        "0x",
        "$",
        "-",
        "+",
        "12a",
        "12 ",
        "1.5",
        "--1",
        "+-1",
        "- 5",
        "0x-1",
        "x1F",
        "\n5",
        "2147483648",
        "-2147483649",
        "$100000000",
        "0x1FFFFFFFF",
        "99999999999999999999",
        "1,000",
        "\xEF\xBC\x91",  // a full-width digit
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            // Reached only if StrToInt returned. The failure is not fatal, so the remaining texts
            // are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& e) {
            // The message must quote the input unchanged, including blanks and control characters.
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(StrToIntTest, ConversionErrorIsAnAppError) {
    EXPECT_THROW(StrToInt("page"), AppError);
}

}  // namespace
