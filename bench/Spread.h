// The median of a benchmark's figures with their spread, as every benchmark here prints them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace figures {

struct Spread
{
    double median = 0, min = 0, max = 0;
};

// An even count takes the mean of the two middle figures; no figures give zeros.
inline Spread SpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

inline double Median(const std::vector<double>& values)
{
    return SpreadOf(values).median;
}

// "median (min..max)" with the figures scaled and printed to the given decimals.
inline std::string Describe(const std::vector<double>& values, double scale = 1, int decimals = 2)
{
    const Spread s = SpreadOf(values);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f..%.*f)", decimals, s.median * scale, decimals, s.min * scale, decimals,
                  s.max * scale);
    return text;
}

} // namespace figures
