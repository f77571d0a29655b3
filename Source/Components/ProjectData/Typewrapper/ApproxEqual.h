#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace Orlisk::Typewrapper
{
// Equality of floating-point based values as the value checks use it: equal
// when the difference is below the smallest positive normal number or below
// the sum's magnitude times the machine epsilon (both strict).
inline bool approxEqual(double a, double b) noexcept
{
    const double difference = std::fabs(a - b);
    return difference < std::numeric_limits<double>::min()
           || difference < std::fabs(a + b) * std::numeric_limits<double>::epsilon();
}

namespace Detail
{
template <typename T>
concept HasDoubleStorage = requires(const T& value) {
    { value.template to<double>() } -> std::same_as<double>;
};
} // namespace Detail

// Equality used by value pools and range bounds: approxEqual for doubles and
// units of the units library, the type's own otherwise.
template <typename T>
bool valuesEqual(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return approxEqual(static_cast<double>(a), static_cast<double>(b));
    else if constexpr (Detail::HasDoubleStorage<T>)
        return approxEqual(a.template to<double>(), b.template to<double>());
    else
        return a == b;
}
} // namespace Orlisk::Typewrapper
