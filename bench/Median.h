#pragma once
// The median of a benchmark's figures, what each case reports beside its
// same-run baseline: one slow outlier of a busy machine moves it little.
// Header only: every .cpp of this folder becomes a program of its own.

#include <algorithm>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
