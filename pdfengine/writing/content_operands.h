// Operands as content streams write them: numbers and hexadecimal strings, for written text and for the
// operators that take the place of removed text.
#pragma once

#include <string>
#include <string_view>

namespace pdfengine {

// The most decimals FormatNumber writes.
inline constexpr int kMostDecimals = 17;

// A number as content operators write it: no exponent, at most `decimals` decimals (6 when negative, at most
// kMostDecimals), rounded as printf rounds, no trailing zeros, "0" for -0 and for what is not finite.
std::string FormatNumber(double value, int decimals = 6);
// The same appended to out.
void AppendNumber(std::string& out, double value, int decimals = 6);

// Appends bytes as a hexadecimal string operand: <48656C6C6F>.
void AppendHexString(std::string& out, std::string_view bytes);

}  // namespace pdfengine
