#pragma once

#include <cmath>
#include <limits>

namespace KV::ThreadPool
{
// Whole number of a percentage or weight; NaN counts as 0 and values beyond
// the int range saturate instead of overflowing.
inline int saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
} // namespace KV::ThreadPool
