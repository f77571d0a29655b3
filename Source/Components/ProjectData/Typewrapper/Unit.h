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

namespace units::KV::level
{
// Decibels as a dimensionless unit of its own (ratio 3/3 keeps it a distinct type).
using pseudo_dB = units::unit<std::ratio<3, 3>, units::category::scalar_unit>;
using pseudo_dB_t = units::unit_t<pseudo_dB>;
} // namespace units::KV::level
