// Values written into link addresses: characters that cannot stand in a URI are percent-encoded.
#pragma once

#include <string>

// text (8-bit: UTF-8, or Windows-1252 when it is not valid UTF-8) as UTF-8 with every byte that cannot stand
// in a URI as it is written %XX (upper-case hex): blanks, control characters, bytes of non-ASCII characters
// and " < > \ ^ ` { | }. Every other character stays as it was typed, "%" and the URI's delimiters included,
// so addresses and parts of addresses keep their meaning.
std::string PercentEncodeForUri(const std::string& text);
