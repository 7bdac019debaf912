#include "pdfengine/writing/content_operands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pdfengine {

std::string HexString(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * bytes.size() + 2);
    out += '<';
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    out += '>';
    return out;
}

std::string FormatNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    // The digits printf's "%.*f" gives (to_chars with a precision is defined to give them), in a buffer that
    // holds the integer digits of the largest double.
    decimals = decimals < 0 ? 6 : std::min(decimals, kMostDecimals);
    char buffer[std::numeric_limits<double>::max_exponent10 + 3 + kMostDecimals];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";  // cannot happen: the buffer holds any double
    const char* end = result.ptr;
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') return "0";
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace pdfengine
