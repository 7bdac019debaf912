// Operands as content streams write them: numbers and hexadecimal strings, for written text and for the
// operators that take the place of removed text.
#pragma once

#include <string>

namespace pdfengine {

// A number as content operators write it: no exponent, at most `decimals` decimals, no trailing zeros.
std::string FormatNumber(double value, int decimals = 6);

// bytes as a hexadecimal string operand: <48656C6C6F>.
std::string HexString(const std::string& bytes);

}  // namespace pdfengine
