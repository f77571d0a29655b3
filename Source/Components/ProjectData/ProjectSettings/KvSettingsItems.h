/*
 * Names the item types of the settings records by combining a value type with optional policies
 * for a unit, a pool of choices or a range. The names are aliases, not new types: all items of one
 * alias share one type, which lets the record settings hold their four diameters in a single array
 * of pointers.
 */
#pragma once

#include <string>

#include <JuceHeader.h>
#include <units.h>

#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"
#include "Utilities/KvUuid.h"

namespace KV::Data
{
// The kinds of items the settings records are made of.
template <class E>
using KvSettingsEnumItem = KvProjectDataType<E, Orlisk::Typewrapper::ValuePool>;
using KvSettingsFlagItem = KvProjectDataType<bool>;
using KvSettingsIntItem = KvProjectDataType<int>;
using KvSettingsIntPoolItem = KvProjectDataType<int, Orlisk::Typewrapper::ValuePool>;
using KvSettingsIntRangeItem = KvProjectDataType<int, Orlisk::Typewrapper::ValueRange>;
using KvSettingsTextItem = KvProjectDataType<std::string>;
using KvSettingsUuidItem = KvProjectDataType<KV::Util::KvUuid>;
using KvSettingsFileItem = KvProjectDataType<juce::File>;

// For values anywhere between two limits, such as the minimum land from 0 to 0.12 mm.
template <class U>
using KvSettingsUnitRangeItem = KvProjectDataType<U, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;
// For values picked from a list, such as the depth reduction of 0, 0.005, 0.01 or 0.015 mm. It is
// a different type from the range item of the same unit.
template <class U>
using KvSettingsUnitPoolItem = KvProjectDataType<U, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValuePool>;

using KvMillimetreRangeItem = KvSettingsUnitRangeItem<units::length::millimeter_t>;
using KvMillimetrePoolItem = KvSettingsUnitPoolItem<units::length::millimeter_t>;
using KvDecibelRangeItem = KvSettingsUnitRangeItem<units::KV::level::pseudo_dB_t>;
using KvDecibelPoolItem = KvSettingsUnitPoolItem<units::KV::level::pseudo_dB_t>;
using KvVelocityRangeItem = KvSettingsUnitRangeItem<units::velocity::centimeters_per_second_t>;
using KvRevolutionRangeItem = KvSettingsUnitRangeItem<units::KV::count::revolutions_t>;
using KvSecondPoolItem = KvSettingsUnitPoolItem<units::time::second_t>;
} // namespace KV::Data
