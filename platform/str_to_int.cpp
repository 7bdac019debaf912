/*
 * Parses in one pass, a single index moving over blanks, sign, base prefix and digits. Each
 * rejection throws with the whole original text, so no partial value is returned.
 */
#include "platform/str_to_int.h"

#include "platform/app_error.h"

namespace {

[[noreturn]] void RaiseNotAnInteger(const std::string& text) {
    throw ConvertError("'" + text + "' is not a valid integer value");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t StrToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    bool hexadecimal = false;
    if (i < text.size() && text[i] == '$') {
        hexadecimal = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }
    if (i == text.size()) RaiseNotAnInteger(text);  // no digits

    // Accumulated in 64 bits, so that a value just past the limit is still seen as too large.
    uint64_t magnitude = 0;
    // A negative decimal may go one further than a positive one, so that -2147483648 is accepted.
    // As the limit is tested after each digit, the 64-bit magnitude cannot overflow, however long
    // the text.
    const uint64_t limit = hexadecimal ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    for (; i < text.size(); ++i) {
        const int digit =
            hexadecimal ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) RaiseNotAnInteger(text);
        magnitude = magnitude * (hexadecimal ? 16 : 10) + static_cast<uint64_t>(digit);
        if (magnitude > limit) RaiseNotAnInteger(text);
    }
    const auto bits = static_cast<uint32_t>(magnitude);
    // Negated as unsigned, where wrapping is defined: "-2147483648" has bits 0x80000000, which
    // negate to themselves and convert to the smallest int32_t.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}
