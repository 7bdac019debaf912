/*
 * Builds JSON pieces as strings for the caller to join. Text is decoded one code point at a time,
 * then escaped or written back as UTF-8; UTF-16 text is converted first and takes the same path.
 */
#include "cli/json_writer.h"

#include <cmath>
#include <cstdio>

#include "platform/text_encoding.h"

namespace {

void AppendEscaped(std::string& out, char32_t c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        char buf[16];  // room for any unsigned value, so the compiler sees no truncation
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        out += buf;
        return;
    }
    AppendUtf8(c, out);
}

}  // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    // The loop has no step of its own: NextUtf8 advances i, also past bytes it cannot decode.
    for (size_t i = 0; i < utf8.size();)
        AppendEscaped(out, NextUtf8(utf8, i).value_or(kReplacementCharacter));
    return out + "\"";
}

std::string JsonString(const std::u16string& utf16) {
    return JsonString(Utf16ToAnsi(utf16));
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    // Four decimals, then trailing zeros go, except one right after the point: 72.5000 becomes
    // 72.5 and 12.0000 becomes 12.0.
    std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string text = buf;
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    // Small negative values round to this: -0.00001 prints as -0.0000 and is trimmed to -0.0.
    if (text == "-0.0") text = "0.0";
    return text;
}
