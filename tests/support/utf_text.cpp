/*
 * Converts by way of code points, one per loop step, with the platform's append functions doing
 * most of the encoding.
 */
#include "tests/support/utf_text.h"

#include <cstdint>

#include "platform/text_encoding.h"

namespace testsupport {

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the ++i consumes the low half.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        AppendUtf8(cp, out);
    }
    return out;
}

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: for E2 82 AC it is 0x0F, leaving 2, and the loop
        // then builds 0x20AC.
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        // Below U+10000 a code unit as it stands (a lone surrogate too).
        if (cp >= 0x10000)
            AppendUtf16(cp, out);
        else
            out += static_cast<char16_t>(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace testsupport
