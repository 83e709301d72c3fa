#pragma once

// What every benchmark shares: the median, and the one machine-readable line per figure that
// scripts/bench.sh gathers into the closing table. The line is
//   RESULT|what|value|unit|baseline|ratio|goal|met|note
// with "-" for a baseline or ratio that does not apply; met is 1 or 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace benchreport {

// The median of `values`; the mean of the middle two for an even count, -1 for none.
inline double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure with no baseline (an absolute goal) passes a negative `baseline`; its ratio is "-",
// as is that of a figure of zero or less.
inline void result(const std::string& what, double value, const char* unit, double baseline,
                   const std::string& goal, bool met, const std::string& note = std::string()) {
    char valueText[32], baseText[32] = "-", ratioText[32] = "-";
    std::snprintf(valueText, sizeof valueText, "%.3f", value);
    if (baseline >= 0) {
        std::snprintf(baseText, sizeof baseText, "%.3f", baseline);
        // A gap measured a hair below zero has no ratio to speak of.
        if (baseline > 0 && value > 0)
            std::snprintf(ratioText, sizeof ratioText, "%.3f", value / baseline);
    }
    std::printf("RESULT|%s|%s|%s|%s|%s|%s|%d|%s\n", what.c_str(), valueText, unit, baseText,
                ratioText, goal.c_str(), met ? 1 : 0, note.c_str());
    std::fflush(stdout);
}

} // namespace benchreport
