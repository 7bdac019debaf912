/*
 * Pins down the conversion between UTF-16 text and stored bytes in both directions. Well-formed
 * text has to survive the way out through Utf16ToAnsi and back through AnsiToUtf16, while bytes
 * that are not UTF-8 still have to come back as one character per byte. Unpaired surrogates are
 * tested on the way out only, since UTF-8 cannot express them and a replacement takes their place.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncodingTest, Utf8RoundTrips) {
    const std::u16string cases[] = {
        u"",
        u"plain ASCII ^ 123",
        u"caf\u00E9",
        u"\u20AC 5",
        u"\u65E5\u672C\u8A9E",
        u"\U0001F600 smile",
        u"\u00FF\u0100\u07FF\u0800\uFFFD\U00010000\U0010FFFF",
    };
    for (const std::u16string& text : cases) {
        const std::string bytes = Utf16ToAnsi(text);
        SCOPED_TRACE(bytes);
        EXPECT_EQ(AnsiToUtf16(bytes), text);
    }
    // A round trip would also pass if both directions made the same mistake, so two results are
    // compared with known bytes.
    EXPECT_EQ(Utf16ToAnsi(u"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf16ToAnsi(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

// Text that is not valid UTF-8 is read, as a whole, as Windows-1252.
TEST(TextEncodingTest, InvalidUtf8ReadsAsWindows1252) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"caf\xE9", u"caf\u00E9"},
        {"\x80", u"\u20AC"},
        {"\x9F\x8C\x9C", u"\u0178\u0152\u0153"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined in Windows-1252
        {"\x93quoted\x94 \x96 \x85", u"\u201Cquoted\u201D \u2013 \u2026"},
        {"\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},            // one bad byte decides for the whole text
        {"\xC0\xAF", u"\u00C0\u00AF"},                      // overlong
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},  // above U+10FFFF
        {"\xE2\x82", u"\u00E2\u201A"},                      // cut off
        {"\xFF\xFE", u"\u00FF\u00FE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(AnsiToUtf16(c.bytes), c.text);
    }
}

TEST(TextEncodingTest, EveryByteMapsToOneCharacter) {
    // A lone byte from 0x80 up is never valid UTF-8, so each takes the Windows-1252 path. From
    // 0xA0 on, character number and byte are equal; below that they can differ, as 0x80 gives
    // U+20AC, so only the length is checked.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::u16string text = AnsiToUtf16(std::string(1, static_cast<char>(byte)));
        ASSERT_EQ(text.size(), 1u) << byte;
        if (byte >= 0xA0) {
            EXPECT_EQ(text[0], byte);
        }
    }
}

TEST(TextEncodingTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {u"a" + std::u16string(1, char16_t(0xDC00)) + u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // wrong order
        {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToAnsi(c.text), c.bytes);
    }
}

}  // namespace
