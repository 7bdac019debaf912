/*
 * Percent-encodes text byte by byte after bringing it to UTF-8.
 */
#include "run/uri_encoding.h"

#include <string_view>

#include "platform/text_encoding.h"

namespace {

bool StandsInUri(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) return false;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) == std::string_view::npos;
}

}  // namespace

std::string PercentEncodeForUri(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The round trip through UTF-16 settles the encoding first: a Windows-1252 E9 becomes C3 A9
    // and is written %C3%A9.
    const std::string utf8 = Utf16ToAnsi(AnsiToUtf16(text));
    std::string encoded;
    encoded.reserve(utf8.size());
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (StandsInUri(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            // High half first, then low: a blank, 0x20, gives "%20".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}
