// Minimum, median and maximum of repeated measurements, and their report lines.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values);

// "min / median / max" with the given printf format for each value, e.g. "%.3f".
std::string Format(const Spread& spread, const char* format);

// Element-wise a[i] / b[i].
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace bench
