#pragma once

#include <type_traits>

#include "Components/ProjectData/Typewrapper/Unit.h"

namespace KV::UI
{
// The unit in which a control shows a value: its unit key (for
// KvStringConverter::getUnitDisplayName) and the exact ratio to the item's
// unit, applied in double in the order written (x * numerator / denominator).
// The units library's own mil is a thousand inches, so every conversion is
// taken from here, not from the library.
template <class DisplayUnit>
struct KvDisplayUnit;

template <const char* Key, long long Numerator = 1, long long Denominator = 1>
struct KvDisplayUnitRatio
{
    static constexpr const char* key = Key;
    static double toDisplay(double item) { return item * static_cast<double>(Numerator) / static_cast<double>(Denominator); }
    static double toItem(double shown) { return shown * static_cast<double>(Denominator) / static_cast<double>(Numerator); }
};

namespace DisplayUnitKeys
{
inline constexpr char second[] = "s";
inline constexpr char micrometre[] = "um";
inline constexpr char mil[] = "mil";
inline constexpr char inch[] = "in";
inline constexpr char millimetre[] = "mm";
inline constexpr char lines_per_inch[] = "lpi";
inline constexpr char lines_per_mm[] = "lpmm";
inline constexpr char revolutions[] = "revs";
inline constexpr char decibel[] = "pdB";
inline constexpr char velocity[] = "cmps";
inline constexpr char hertz[] = "Hz";
inline constexpr char degree[] = "deg";
inline constexpr char plain[] = "";
} // namespace DisplayUnitKeys

// Lengths are stored in millimetres.
template <>
struct KvDisplayUnit<units::length::micrometer_t> : KvDisplayUnitRatio<DisplayUnitKeys::micrometre, 1000, 1>
{
};
template <>
struct KvDisplayUnit<units::length::mil_t> : KvDisplayUnitRatio<DisplayUnitKeys::mil, 5000, 127>
{
};
template <>
struct KvDisplayUnit<units::length::inch_t> : KvDisplayUnitRatio<DisplayUnitKeys::inch, 5, 127>
{
};
template <>
struct KvDisplayUnit<units::length::millimeter_t> : KvDisplayUnitRatio<DisplayUnitKeys::millimetre>
{
};
template <>
struct KvDisplayUnit<units::time::second_t> : KvDisplayUnitRatio<DisplayUnitKeys::second>
{
};
template <>
struct KvDisplayUnit<units::KV::pitch::lines_per_inch_t> : KvDisplayUnitRatio<DisplayUnitKeys::lines_per_inch>
{
};
template <>
struct KvDisplayUnit<units::KV::pitch::lines_per_mm_t> : KvDisplayUnitRatio<DisplayUnitKeys::lines_per_mm>
{
};
template <>
struct KvDisplayUnit<units::KV::count::revolutions_t> : KvDisplayUnitRatio<DisplayUnitKeys::revolutions>
{
};
template <>
struct KvDisplayUnit<units::KV::level::pseudo_dB_t> : KvDisplayUnitRatio<DisplayUnitKeys::decibel>
{
};
template <>
struct KvDisplayUnit<units::velocity::centimeters_per_second_t> : KvDisplayUnitRatio<DisplayUnitKeys::velocity>
{
};
template <>
struct KvDisplayUnit<units::frequency::hertz_t> : KvDisplayUnitRatio<DisplayUnitKeys::hertz>
{
};
template <>
struct KvDisplayUnit<units::angle::degree_t> : KvDisplayUnitRatio<DisplayUnitKeys::degree>
{
};
template <>
struct KvDisplayUnit<units::dimensionless::scalar_t> : KvDisplayUnitRatio<DisplayUnitKeys::plain>
{
};
template <>
struct KvDisplayUnit<double> : KvDisplayUnitRatio<DisplayUnitKeys::plain>
{
};
template <>
struct KvDisplayUnit<int> : KvDisplayUnitRatio<DisplayUnitKeys::plain>
{
};

// The number inside a stored value (a units type or a plain number).
template <class T>
double kvNumber(const T& value)
{
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<double>(value);
    else
        return static_cast<double>(value.value());
}

// A stored value from a number; an integer is truncated toward zero.
template <class T>
T kvFromNumber(double number)
{
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(number);
    else
        return T(number);
}
} // namespace KV::UI
