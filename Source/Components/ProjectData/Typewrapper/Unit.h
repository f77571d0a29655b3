#pragma once

#include "Components/ProjectData/Typewrapper/WrapperBase.h"

#include <units.h>

namespace Orlisk::Typewrapper
{
// Marks the value as a physical quantity of the units library; checks nothing.
template <typename T>
class Unit : public Mixin<T>
{
public:
    ~Unit() override = default;
};
} // namespace Orlisk::Typewrapper

namespace units::velocity
{
// Stylus velocity in cm/s; the units library has no name for it.
using centimeters_per_second = units::compound_unit<units::length::centimeters, units::inverse<units::time::seconds>>;
using centimeters_per_second_t = units::unit_t<centimeters_per_second>;
} // namespace units::velocity

namespace units::KV::level
{
// Decibels as a dimensionless unit of its own (ratio 3/3 keeps it a distinct type).
using pseudo_dB = units::unit<std::ratio<3, 3>, units::category::scalar_unit>;
using pseudo_dB_t = units::unit_t<pseudo_dB>;
} // namespace units::KV::level

namespace units::KV::pitch
{
// Groove pitch as lines per millimetre and per inch: dimensionless units of
// their own (ratio 2/2). The library converts between the two one to one; a
// conversion from a pitch in millimetres is computed where it is needed.
using lines_per_mm = units::unit<std::ratio<2, 2>, units::category::scalar_unit>;
using lines_per_mm_t = units::unit_t<lines_per_mm>;
using lines_per_inch = units::unit<std::ratio<1>, lines_per_mm>;
using lines_per_inch_t = units::unit_t<lines_per_inch>;
} // namespace units::KV::pitch

namespace units::KV::count
{
// A number of revolutions as a dimensionless unit of its own (ratio 4/4).
using revolutions = units::unit<std::ratio<4, 4>, units::category::scalar_unit>;
using revolutions_t = units::unit_t<revolutions>;
} // namespace units::KV::count
