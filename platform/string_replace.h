// Replacing every occurrence of a text, as the link variables' addresses need.
#pragma once

#include <string>

// Every occurrence of pattern in text replaced, scanned from left to right, letter case significant,
// occurrences not overlapping; inserted text is not searched again. An empty pattern changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
