// Median wall-clock time of a repeated action, and the report line of a search benchmark.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Needs rounds of at least 1, because the median is read from the collected times by index.
template <typename Action>
double MedianSeconds(int rounds, Action&& action) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        // A monotonic clock keeps system time adjustments out of the durations.
        const auto start = std::chrono::steady_clock::now();
        action();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // An even count yields the upper middle value: of 4 times, index 2, the third smallest.
    return times[times.size() / 2];
}

inline void Report(const char* what, double seconds, long long records, long long characters, int matches) {
    // Dividing by a double keeps the rates from integer truncation.
    std::printf(
        "%-44s %9.4f s  %12.0f records/s  %14.0f characters/s  (%lld records, %lld characters, %d matches)\n",
        what, seconds, records / seconds, characters / seconds, records, characters, matches);
}
