/*
 * Condenses repeated measurements into minimum, median and maximum and renders them as text;
 * ratios are formed pair by pair beforehand.
 */
#include "bench/rebrand/figures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) throw std::runtime_error("no measurements");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

std::string Format(const Spread& spread, const char* format) {
    char buffer[128];
    std::string out;
    for (double value : {spread.min, spread.median, spread.max}) {
        // The format must consume exactly one double; longer text is cut at 127 characters.
        std::snprintf(buffer, sizeof buffer, format, value);
        if (!out.empty()) out += " / ";
        out += buffer;
    }
    return out;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out;
    // Surplus values of the longer input are dropped.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) out.push_back(a[i] / b[i]);
    return out;
}

}  // namespace bench
