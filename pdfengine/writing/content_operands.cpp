#include "pdfengine/writing/content_operands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pdfengine {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Powers of ten up to 10^kMostDecimals: each is exact as a double (5^22 still fits 53 bits).
constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
static_assert(sizeof kPowersOfTen / sizeof kPowersOfTen[0] == kMostDecimals + 1);

// magnitude × 10^decimals rounded to the nearest integer, ties to even, from the exact product, as printf
// rounds the exact binary value. False when the product is too large to be rounded this way (its last bit
// may weigh more than a half).
bool RoundScaled(double magnitude, int decimals, std::uint64_t& rounded) {
    constexpr double kLargest = 4503599627370496.0;  // 2^52
    const double scale = kPowersOfTen[decimals];
    const double product = magnitude * scale;
    if (!(product < kLargest)) return false;
    if (product < 0.25) {  // far below a half, whatever the product's rounding error
        rounded = 0;
        return true;
    }
    // product + error is the exact product (error is within half a unit of product's last place). Both
    // the fraction and a half are multiples of that unit, so only an exact half lets error decide.
    const double error = std::fma(magnitude, scale, -product);
    const double whole = std::floor(product);
    const double fraction = product - whole;  // exact
    rounded = static_cast<std::uint64_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0 || (error == 0 && (rounded & 1) != 0)))) ++rounded;
    return true;
}

// The digits printf's "%.*f" gives (to_chars with a precision is defined to give them), for what
// RoundScaled cannot take.
void AppendWithToChars(std::string& out, double value, int decimals) {
    // A buffer that holds the integer digits of the largest double.
    char buffer[std::numeric_limits<double>::max_exponent10 + 3 + kMostDecimals];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {  // cannot happen: the buffer holds any double
        out += '0';
        return;
    }
    const char* end = result.ptr;
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
        return;
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

void AppendHexString(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.resize(at + 2 * bytes.size() + 2);
    char* to = out.data() + at;
    *to++ = '<';
    for (const unsigned char c : bytes) {
        *to++ = kHexDigits[c >> 4];
        *to++ = kHexDigits[c & 15];
    }
    *to = '>';
}

void AppendNumber(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    decimals = decimals < 0 ? 6 : std::min(decimals, kMostDecimals);
    std::uint64_t rounded = 0;
    if (!RoundScaled(std::fabs(value), decimals, rounded)) {
        AppendWithToChars(out, value, decimals);
        return;
    }
    if (rounded == 0) {  // also what rounds to -0
        out += '0';
        return;
    }
    // The trailing zeros of the decimals go.
    while (decimals > 0 && rounded % 10 == 0) {
        rounded /= 10;
        --decimals;
    }
    // Written from the last digit back; 2^52 has 16 digits, and a "0." may come before them.
    char buffer[24];
    char* at = buffer + sizeof buffer;
    for (int i = 0; i < decimals; ++i) {
        *--at = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    }
    if (decimals > 0) *--at = '.';
    do {
        *--at = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    } while (rounded != 0);
    if (value < 0) *--at = '-';
    out.append(at, static_cast<std::size_t>(buffer + sizeof buffer - at));
}

std::string FormatNumber(double value, int decimals) {
    std::string out;
    AppendNumber(out, value, decimals);
    return out;
}

}  // namespace pdfengine
