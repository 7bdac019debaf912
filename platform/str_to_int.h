// The integer conversion of page numbers and link handles in the variables file.
#pragma once

#include <cstdint>
#include <string>

// Optional leading spaces and tabs, an optional sign, then decimal digits, or hexadecimal digits after "$",
// "0x" or "0X". The whole text must be consumed. Decimal values must fit a 32-bit signed integer;
// hexadecimal ones may go up to FFFFFFFF, taken as the 32-bit two's complement (so $FFFFFFFF is -1).
// Anything else, the empty text included, raises ConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& text);
